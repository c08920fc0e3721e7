import { useEffect, useRef } from "react";
import { T } from "../dictionary";
import css from "./ConfirmDialog.module.css";
import { Backdrop } from "./Backdrop";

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
  const okRef = useRef<HTMLButtonElement>(null);
  const backRef = useRef<HTMLButtonElement>(null);
  const cancelRef = useRef(onCancel);
  cancelRef.current = onCancel;

  useEffect(() => {
    (focusCancel ? backRef : okRef).current?.focus();
    // Caught on the way down, before any other key handler of the page, and not passed on.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      cancelRef.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
    // The focus is placed once, as the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <Backdrop className={css.backdrop} onDismiss={onCancel}>
      <div className={css.panel} role="dialog" aria-modal="true" aria-labelledby="confirm-title">
        <div id="confirm-title" className={danger ? `${css.head} ${css.dangerHead}` : css.head}>
          {title}
        </div>
        <div className={css.body}>{body}</div>
        <div className={css.foot}>
          <button type="button" ref={backRef} className={css.cancel} onClick={onCancel}>
            {cancelLabel}
          </button>
          <button type="button" ref={okRef} className={danger ? css.danger : css.primary} onClick={onOk}>
            {okLabel}
          </button>
        </div>
      </div>
    </Backdrop>
  );
}
