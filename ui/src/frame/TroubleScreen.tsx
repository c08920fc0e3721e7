import { useEffect, useState } from "react";
import { T } from "../dictionary";
import { openManual, startupTroubleCause, storeReadOnly } from "./commands";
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
type ShownCause = keyof typeof T.trouble.shown;

function isCause(cause: string | null): cause is Cause {
  return cause !== null && Object.hasOwn(T.trouble.causes, cause);
}

function isShownCause(cause: string | null): cause is ShownCause {
  return cause !== null && Object.hasOwn(T.trouble.shown, cause);
}

// What start-up found of a store left where it lies: why, and whether the store itself is shown,
// every change refused, or an empty stand-in.
interface Found {
  cause: string | null;
  shownAsItLies: boolean;
}

function shownFor(trouble: string, { cause, shownAsItLies }: Found): Shown {
  switch (trouble) {
    case "store_unavailable":
      return { heading: T.trouble.storeTitle, text: T.trouble.storeBody, what: [T.trouble.storeWhat] };
    case "too_new":
      return { heading: T.trouble.tooNewTitle, text: T.trouble.tooNew, what: [T.trouble.tooNewWhat] };
    // The store was left whole where it lies: it opens as it was once the trouble has passed, and a
    // copy restored over it would lose what was done since that copy. What start-up found tells
    // which trouble it is; without that, the words name the likely ones.
    case "readonly": {
      // The store itself is on screen: it can be looked at and printed, and no change is saved.
      if (shownAsItLies) {
        const words = isShownCause(cause) ? T.trouble.shown[cause] : T.trouble.shownGeneral;
        return { heading: words.title, text: words.text, what: [words.what] };
      }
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

const NOTHING_FOUND: Found = { cause: null, shownAsItLies: false };

// Why start-up left the store where it lies, and whether it is shown, asked once for "readonly";
// undefined while asked. A question that fails leaves the general words of what it asked.
function useFound(trouble: string): Found | undefined {
  const [found, setFound] = useState<Found | undefined>(undefined);
  useEffect(() => {
    if (trouble !== "readonly") return;
    let live = true;
    void Promise.all([
      startupTroubleCause().then(
        (c) => c ?? null,
        () => null,
      ),
      storeReadOnly().then(
        (shown) => shown === true,
        () => false,
      ),
    ]).then(([cause, shownAsItLies]) => live && setFound({ cause, shownAsItLies }));
    return () => {
      live = false;
    };
  }, [trouble]);
  return trouble === "readonly" ? found : NOTHING_FOUND;
}

export function TroubleScreen({ trouble, onDismiss, onGoSettings }: Props) {
  const found = useFound(trouble);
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
  if (found === undefined) return <div className={css.screen} />;
  const shown = shownFor(trouble, found);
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
