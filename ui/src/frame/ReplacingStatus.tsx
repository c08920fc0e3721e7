import { T } from "../dictionary";
import { replacingStore } from "./leaving";
import css from "./ReplacingStatus.module.css";

// While the data shown is being replaced, the page says so above whatever is open: first that the
// changes still on their way are saved before it, then that it runs. Nothing else tells a wait that
// may last as long as another program holds the store.
export function ReplacingStatus() {
  const now = replacingStore((s) => s.now);
  if (now === null) return null;
  const words = T.change.replacements[now.what];
  return (
    <div className={css.status} role="status" data-replacing={now.what}>
      {now.saving ? T.change.savingBeforeReplacing(words.will) : T.change.replacingNow(words.doing)}
    </div>
  );
}
