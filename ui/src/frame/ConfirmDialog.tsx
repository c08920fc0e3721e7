import { T } from "../dictionary";
import { ModalQuestion } from "./ModalQuestion";

interface Props {
  title?: string;
  body: string;
  okLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  // Where going on cannot be taken back, the focus starts on the way back.
  focusCancel?: boolean;
  onOk: () => void;
  onCancel: () => void;
}

// A confirmation in the page's usual words.
export function ConfirmDialog({
  title = T.confirm.title,
  body,
  okLabel = T.confirm.ok,
  cancelLabel = T.confirm.cancel,
  danger = false,
  focusCancel = false,
  onOk,
  onCancel,
}: Props) {
  return (
    <ModalQuestion
      title={title}
      body={body}
      okLabel={okLabel}
      cancelLabel={cancelLabel}
      danger={danger}
      focusCancel={focusCancel}
      onOk={onOk}
      onCancel={onCancel}
    />
  );
}
