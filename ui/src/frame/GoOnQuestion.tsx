import { T } from "../dictionary";
import { ConfirmDialog } from "./ConfirmDialog";
import css from "./GoOnQuestion.module.css";
import { goOnQuestion } from "./goOnQuestion";

// Escape answers 戻る. Listened for from the page's start, before any dialog below the question
// listens, so that the key reaches the question alone and closes nothing beneath it.
window.addEventListener(
  "keydown",
  (e) => {
    const asked = goOnQuestion.getState().asked;
    if (asked === null || e.key !== "Escape") return;
    e.preventDefault();
    e.stopImmediatePropagation();
    asked.answer(false);
  },
  true,
);

// The question asked before the data shown is replaced while a refused change's reason is on
// screen, above every screen and dialog: 戻る leaves all as it was, going on replaces the data and
// leaves that change unsaved.
export function GoOnQuestion() {
  const asked = goOnQuestion((s) => s.asked);
  if (asked === null) return null;
  const go = T.change.replacements[asked.what].go;
  return (
    <div className={css.layer} data-go-on-question="">
      <ConfirmDialog
        title={T.change.goOnTitle}
        body={T.change.goOnBody(asked.screens, go)}
        okLabel={T.change.goOn(go)}
        cancelLabel={T.change.goBack}
        danger
        focusCancel
        onOk={() => asked.answer(true)}
        onCancel={() => asked.answer(false)}
      />
    </div>
  );
}
