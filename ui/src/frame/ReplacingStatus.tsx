import { T } from "../dictionary";
import { replacingStore } from "./replacing";
import css from "./ReplacingStatus.module.css";

// While the data shown is being replaced, the page says so above whatever is open: first that the
// changes still on their way are saved before it, then that it runs. Nothing else tells a wait that
// may last as long as another program holds the store. While the user is asked first, the
// question tells; once the page has been sent away, what sent it tells, alone.
export function ReplacingStatus() {
  const now = replacingStore((s) => s.now);
  const sentAway = replacingStore((s) => s.sentAway);
  if (now === null || now.phase === "asking" || sentAway) return null;
  const words = T.change.replacements[now.what];
  return (
    <div className={css.status} role="status" data-replacing={now.what}>
      {now.phase === "saving" ? T.change.savingBeforeReplacing(words.will) : T.change.replacingNow(words.doing)}
    </div>
  );
}
