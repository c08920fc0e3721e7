import { T } from "../dictionary";
import { openManual } from "./commands";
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

function shownFor(trouble: string): Shown {
  switch (trouble) {
    case "store_unavailable":
      return { heading: T.trouble.storeTitle, text: T.trouble.storeBody, what: [T.trouble.storeWhat] };
    case "too_new":
      return { heading: T.trouble.tooNewTitle, text: T.trouble.tooNew, what: [T.trouble.tooNewWhat] };
    // The store was left whole where it lies: it opens as it was once the trouble has passed, and a
    // copy restored over it would lose what was done since that copy.
    case "readonly":
      return { heading: T.trouble.title, text: T.trouble.readonly, what: [T.trouble.readonlyWhat] };
    default:
      return { heading: T.trouble.title, text: T.trouble.broken, what: [T.trouble.whatToDo] };
  }
}

export function TroubleScreen({ trouble, onDismiss, onGoSettings }: Props) {
  const shown = shownFor(trouble);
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
            <button type="button" className={css.main} onClick={() => void openManual().catch(() => undefined)}>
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
      </section>
    </div>
  );
}
