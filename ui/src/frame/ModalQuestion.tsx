import { useId, type ReactNode } from "react";
import { T } from "../dictionary";
import { AnswerButton, ModalFrame } from "./ModalFrame";
import css from "./ModalQuestion.module.css";

export { SEEN_AFTER_MS } from "./pressRule";

// A question the user must answer before anything else (a confirmation in the page's usual words
// where no others are given), in the one modal dialog of the page: the way back is the first button;
// Escape is the way back too; a press beside it answers nothing.

interface Props {
  title?: string;
  body: ReactNode;
  okLabel?: string;
  cancelLabel?: string;
  // Going on cannot be taken back: the focus starts on the way back. `danger` also warns in red.
  final?: boolean;
  danger?: boolean;
  // Going on runs now: neither button nor Escape answers.
  busy?: boolean;
  onOk: () => void;
  onCancel: () => void;
  // Marks the dialog for whoever looks for it (`data-…` attributes).
  mark?: Record<`data-${string}`, string>;
}

export function ModalQuestion({ title = T.confirm.title, body, okLabel = T.confirm.ok, cancelLabel = T.confirm.cancel, danger = false, final = danger, busy = false, onOk, onCancel, mark }: Props) {
  const titleId = useId();
  return (
    <ModalFrame labelledBy={titleId} onEscape={busy ? null : onCancel} focusBack={final} mark={mark}>
      <div className={css.panel}>
        <div id={titleId} className={danger ? css.dangerHead : css.head}>
          {title}
        </div>
        <div className={css.body}>{body}</div>
        <div className={css.foot}>
          <AnswerButton className={css.cancel} wayBack disabled={busy} onClick={onCancel}>
            {cancelLabel}
          </AnswerButton>
          <AnswerButton className={danger ? css.danger : css.primary} disabled={busy} onClick={onOk}>
            {okLabel}
          </AnswerButton>
        </div>
      </div>
    </ModalFrame>
  );
}
