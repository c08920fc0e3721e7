import { T } from "../dictionary";
import css from "./LoadFailed.module.css";

// The words in which the native side tells a failure of the place where the shop's data lie (its
// disk refused a read or a write). Such a failure is the disk's, not another program's, and its own
// sentence already says what to do.
const STORE_PLACE = "店のデータを置いている場所";

// Whether the card's guess, that another program may be using the data for a moment (and so that
// waiting helps), fits the failure.
export function mayBeInUse(error: string): boolean {
  return !error.includes(STORE_PLACE);
}

// What a view shows in place of what it could not load: the failure and a way to read it again,
// never empty data, which would tell the user that there is nothing.
// A compact one sits inside a card, a dialog or a small panel.
export function LoadFailed({ error, onRetry, compact = false }: { error: string; onRetry: () => void; compact?: boolean }) {
  const inUse = mayBeInUse(error);
  return (
    <section className={compact ? css.compact : css.card} data-load-failed="">
      <h3 className={css.title}>{T.loadFailed.title}</h3>
      {inUse && <p className={css.hint}>{T.loadFailed.body}</p>}
      <div className={css.error}>{error}</div>
      {inUse && <p className={css.hint}>{T.loadFailed.what}</p>}
      <button type="button" className={css.retry} onClick={onRetry}>
        {T.loadFailed.retry}
      </button>
    </section>
  );
}

// While a view's data are on their way.
export function LoadWaiting({ compact = false }: { compact?: boolean }) {
  return (
    <p className={compact ? css.waitingCompact : css.waiting} data-load-waiting="">
      {T.loadFailed.reading}
    </p>
  );
}
