import { T } from "../dictionary";
import { AnswerButton, ModalFrame } from "./ModalFrame";
import { replacingStore } from "./replacing";
import css from "./ReplacingStatus.module.css";

// While the data shown is being replaced, the page beneath takes no input, as under a question, and
// says why above whatever is open: first that the changes still on their way are saved before it (with
// やめる, or Escape, which withdraws it: nothing runs), then that it runs. Nothing else tells a wait
// that may last as long as another program holds the store. While the user is asked first, the
// question tells; once the page has been sent away, what sent it tells, alone, and the page still
// takes nothing until it goes.
export function ReplacingStatus() {
  const now = replacingStore((s) => s.now);
  const sentAway = replacingStore((s) => s.sentAway);
  if (sentAway) return <ModalFrame label={T.change.pageGoing} className={css.clear} onEscape={null} waitsForWindow={false} />;
  if (now === null || (now.phase !== "saving" && now.phase !== "running")) return null;
  const words = T.change.replacements[now.what];
  const saving = now.phase === "saving";
  const text = saving ? T.change.savingBeforeReplacing(words.will) : T.change.replacingNow(words.doing);
  return (
    <ModalFrame key={now.phase} label={text} className={css.clear} onEscape={saving ? now.withdraw : null} waitsForWindow={false} mark={{ "data-replacing": now.what }}>
      <div className={css.status} role="status">
        <span>{text}</span>
        {saving && (
          <AnswerButton className={css.stop} onClick={now.withdraw}>
            {T.change.stopWaiting}
          </AnswerButton>
        )}
      </div>
    </ModalFrame>
  );
}
