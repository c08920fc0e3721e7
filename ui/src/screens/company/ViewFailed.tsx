import { T } from "../../dictionary";
import { CT } from "../../dictionary/company";
import { mayBeInUse } from "../../frame/LoadFailed";
import css from "./CompanyScreen.module.css";

// What a company screen shows in place of what it could not read: the core's own words where the
// user acted (a refusal, such as a wrong PIN, says what to put right), the guess that another program
// holds the data only where the failure is not the disk's, and a way to read it again.
export function ViewFailed({ error, onRetry }: { error: string; onRetry: () => void }) {
  return (
    <div data-load-failed="">
      <p className={css.error} role="alert">
        {error}
      </p>
      {mayBeInUse(error) && <p className={css.hint}>{T.loadFailed.body}</p>}
      <div className={css.row}>
        <button type="button" className={css.primary} onClick={onRetry}>
          {CT.frame.retry}
        </button>
      </div>
    </div>
  );
}
