import type { ReactNode } from "react";
import { ModalFrame } from "../../frame/ModalFrame";
import css from "./Dialog.module.css";

interface Props {
  // The dialog's name for assistive technology, and its title in the head.
  label: string;
  title?: string;
  panelClass?: string;
  width?: number;
  // Names the ✕ in the head; without it the head has none.
  closeLabel?: string;
  // Every way out: the ✕, Escape, a press beside the panel. Null while the dialog may not be left
  // (its save runs): none of them does anything.
  onClose: (() => void) | null;
  // The foot's buttons; without them the foot holds one button that closes, named by closeLabel.
  foot?: ReactNode;
  // A question asked over the dialog (whether to leave what it holds unsaved).
  question?: ReactNode;
  children: ReactNode;
}

// The frame of the records screen's dialogs, in the page's modal dialog: the head holds the title.
export function RecordsDialog({ label, title = label, panelClass, width, closeLabel, onClose, foot, question, children }: Props) {
  const close = onClose ?? undefined;
  return (
    <ModalFrame label={label} onEscape={onClose} onPressBeside={onClose}>
      <div className={panelClass ? `${css.panel} ${panelClass}` : css.panel} style={width === undefined ? undefined : { width }}>
        <div className={css.head}>
          <span>{title}</span>
          {closeLabel !== undefined && (
            <button type="button" className={css.x} disabled={onClose === null} onClick={close} aria-label={closeLabel}>
              ✕
            </button>
          )}
        </div>
        <div className={css.body}>{children}</div>
        <div className={css.foot}>
          {foot ?? (
            <>
              <span className={css.spacer} />
              <button type="button" className={css.secondary} disabled={onClose === null} onClick={close}>
                {closeLabel}
              </button>
            </>
          )}
        </div>
      </div>
      {question}
    </ModalFrame>
  );
}
