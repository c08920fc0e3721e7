import { T } from "../dictionary";
import type { FailureCause } from "./errorText";
import css from "./LoadFailed.module.css";

// The advice a kind of failure needs beside its own words. Where another program holds the store
// for now, the guess that one does (a backup, a cloud sync) and that waiting helps; where nothing
// more is known, to wait and read again. A refusal (a wrong PIN) and a failing place say in their
// own words what to do, and another program is not to blame for either.
export function adviceFor(cause: FailureCause | undefined): { inUse: boolean; wait: boolean } {
  return { inUse: cause === "busy", wait: cause === "busy" || cause === "failed" || cause === undefined };
}

interface Props {
  error: string;
  cause?: FailureCause;
  onRetry: () => void;
  // Inside a card, a dialog or a small panel.
  compact?: boolean;
}

// What a view shows in place of what it could not load, on every screen: the failure, the advice
// its kind needs, and a way to read it again, never empty data, which would tell the user that
// there is nothing. A screen reader announces it as it appears.
export function LoadFailed({ error, cause, onRetry, compact = false }: Props) {
  const advice = adviceFor(cause);
  return (
    <section className={compact ? css.compact : css.card} role="alert" data-load-failed="">
      <h3 className={css.title}>{T.loadFailed.title}</h3>
      {advice.inUse && <p className={css.hint}>{T.loadFailed.body}</p>}
      <div className={css.error}>{error}</div>
      {advice.wait && <p className={css.hint}>{T.loadFailed.what}</p>}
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
