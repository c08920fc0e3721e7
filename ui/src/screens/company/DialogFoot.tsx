import { AnswerButton } from "../../frame/ModalFrame";
import css from "./Dialog.module.css";

interface Props {
  back: string;
  onBack: () => void;
  action: string;
  // Both buttons wait while the dialog's work runs; `blocked` holds back only the action.
  busy: boolean;
  blocked?: boolean;
  // The id of the dialog's form the action submits; without one the action is a plain button.
  form?: string;
  onAction?: () => void;
}

// The usual foot of a company dialog: going back, and the one thing the dialog is for.
export function DialogFoot({ back, onBack, action, busy, blocked = false, form, onAction }: Props) {
  return (
    <>
      <AnswerButton className={css.button} wayBack disabled={busy} onClick={onBack}>
        {back}
      </AnswerButton>
      <button type={form === undefined ? "button" : "submit"} form={form} className={css.primary} disabled={busy || blocked} onClick={onAction}>
        {action}
      </button>
    </>
  );
}
