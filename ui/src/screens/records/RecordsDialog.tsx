import type { ReactNode } from "react";
import css from "./Dialog.module.css";
import { Backdrop } from "../../frame/Backdrop";

interface Props {
  // The dialog's name for assistive technology, and its title in the head.
  label: string;
  title?: string;
  panelClass?: string;
  width?: number;
  // Names the ✕ in the head; without it the head has none.
  closeLabel?: string;
  onClose: () => void;
  // The foot's buttons; without them the foot holds one button that closes, named by closeLabel.
  foot?: ReactNode;
  children: ReactNode;
}

// The frame of the records screen's dialogs: a press on the backdrop itself closes, the head holds the title.
export function RecordsDialog({ label, title = label, panelClass, width, closeLabel, onClose, foot, children }: Props) {
  return (
    <Backdrop className={css.backdrop} onDismiss={onClose}>
      <div
        className={panelClass ? `${css.panel} ${panelClass}` : css.panel}
        style={width === undefined ? undefined : { width }}
        role="dialog"
        aria-modal="true"
        aria-label={label}
      >
        <div className={css.head}>
          <span>{title}</span>
          {closeLabel !== undefined && (
            <button type="button" className={css.x} onClick={onClose} aria-label={closeLabel}>
              ✕
            </button>
          )}
        </div>
        <div className={css.body}>{children}</div>
        <div className={css.foot}>
          {foot ?? (
            <>
              <span className={css.spacer} />
              <button type="button" className={css.secondary} onClick={onClose}>
                {closeLabel}
              </button>
            </>
          )}
        </div>
      </div>
    </Backdrop>
  );
}
