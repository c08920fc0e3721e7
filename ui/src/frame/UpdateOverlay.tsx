import { T } from "../dictionary";
import css from "./UpdateOverlay.module.css";

export function UpdateOverlay() {
  return (
    <div className={css.overlay}>
      <div className={css.box} role="status" aria-live="polite">
        <div className={css.title}>{T.update.autoApplying}</div>
        <div className={css.body}>{T.update.autoApplyingBody}</div>
      </div>
    </div>
  );
}
