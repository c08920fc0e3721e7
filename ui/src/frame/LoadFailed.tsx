import { T } from "../dictionary";
import css from "./LoadFailed.module.css";

// What a screen shows in place of a list that could not be loaded: the failure and a way to try
// again, never an empty list, which would tell the user that there is nothing.
export function LoadFailed({ error, onRetry }: { error: string; onRetry: () => void }) {
  return (
    <section className={css.card} data-load-failed="">
      <h3 className={css.title}>{T.loadFailed.title}</h3>
      <p className={css.hint}>{T.loadFailed.body}</p>
      <div className={css.error}>{error}</div>
      <p className={css.hint}>{T.loadFailed.what}</p>
      <button type="button" className={css.retry} onClick={onRetry}>
        {T.loadFailed.retry}
      </button>
    </section>
  );
}
