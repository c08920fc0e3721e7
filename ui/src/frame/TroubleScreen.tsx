import { useEffect, useState } from "react";
import { T } from "../dictionary";
import { openManual, startupTroubleCause } from "./commands";
import { errorText } from "./errorText";
import css from "./TroubleScreen.module.css";

interface Props {
  trouble: string;
  onDismiss: () => void;
  onGoSettings: () => void;
}

interface Shown {
  heading: string;
  text: string;
  what: string[];
}

type Cause = keyof typeof T.trouble.causes;

function isCause(cause: string | null): cause is Cause {
  return cause !== null && Object.hasOwn(T.trouble.causes, cause);
}

function shownFor(trouble: string, cause: string | null): Shown {
  switch (trouble) {
    case "store_unavailable":
      return { heading: T.trouble.storeTitle, text: T.trouble.storeBody, what: [T.trouble.storeWhat] };
    case "too_new":
      return { heading: T.trouble.tooNewTitle, text: T.trouble.tooNew, what: [T.trouble.tooNewWhat] };
    // The store was left whole where it lies: it opens as it was once the trouble has passed, and a
    // copy restored over it would lose what was done since that copy. What start-up found tells
    // which trouble it is; without that, the words name the likely ones.
    case "readonly": {
      if (!isCause(cause)) {
        return { heading: T.trouble.title, text: T.trouble.readonly, what: [T.trouble.readonlyWhat] };
      }
      const words = T.trouble.causes[cause];
      return { heading: words.title, text: words.text, what: [words.what] };
    }
    default:
      return { heading: T.trouble.title, text: T.trouble.broken, what: [T.trouble.whatToDo] };
  }
}

// Why start-up left the store where it lies, asked once for "readonly"; undefined while asked. A
// question that fails leaves the general words.
function useCause(trouble: string): string | null | undefined {
  const [cause, setCause] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    if (trouble !== "readonly") return;
    let live = true;
    startupTroubleCause().then(
      (c) => live && setCause(c ?? null),
      () => live && setCause(null),
    );
    return () => {
      live = false;
    };
  }, [trouble]);
  return trouble === "readonly" ? cause : null;
}

export function TroubleScreen({ trouble, onDismiss, onGoSettings }: Props) {
  const cause = useCause(trouble);
  // Why the manual did not open: the screen stays, and a press that opened nothing says so.
  const [manualError, setManualError] = useState("");
  const showManual = async () => {
    setManualError("");
    try {
      await openManual();
    } catch (e) {
      setManualError(errorText(e));
    }
  };
  // No words before the cause is known: the general ones may be untrue for it.
  if (cause === undefined) return <div className={css.screen} />;
  const shown = shownFor(trouble, cause);
  return (
    <div className={css.screen}>
      <section className={css.card} role="alert" aria-labelledby="trouble-heading">
        <h1 id="trouble-heading" className={css.heading}>
          {shown.heading}
        </h1>
        <p className={css.text}>{shown.text}</p>
        {shown.what.map((w) => (
          <p key={w} className={css.what}>
            {w}
          </p>
        ))}
        <div className={css.buttons}>
          {trouble === "store_unavailable" && (
            <button type="button" className={css.main} onClick={onDismiss}>
              {T.trouble.storeContinue}
            </button>
          )}
          {trouble === "too_new" && (
            <button type="button" className={css.main} onClick={() => void showManual()}>
              {T.trouble.tooNewManual}
            </button>
          )}
          {trouble !== "store_unavailable" && trouble !== "too_new" && (
            <>
              <button type="button" className={css.main} onClick={onGoSettings}>
                {T.trouble.goSettings}
              </button>
              <button type="button" className={css.second} onClick={onDismiss}>
                {T.trouble.startFresh}
              </button>
            </>
          )}
        </div>
        {manualError !== "" && <p className={css.error}>{manualError}</p>}
      </section>
    </div>
  );
}
