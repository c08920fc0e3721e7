import type { ReactNode } from "react";
import { Backdrop } from "../../frame/Backdrop";
import css from "./Dialog.module.css";

interface Props {
  label: string;
  title: string;
  // Null while the dialog may not be closed (its command runs).
  onClose: (() => void) | null;
  size?: "normal" | "wide" | "wider";
  children: ReactNode;
  foot: ReactNode;
}

export function CompanyDialog({ label, title, onClose, size = "normal", children, foot }: Props) {
  const panel = size === "wide" ? css.wide : size === "wider" ? css.wider : css.panel;
  return (
    <Backdrop className={css.backdrop} onDismiss={onClose}>
      <div className={panel} role="dialog" aria-modal="true" aria-label={label}>
        <div className={css.head}>{title}</div>
        <div className={css.body}>{children}</div>
        <div className={css.foot}>{foot}</div>
      </div>
    </Backdrop>
  );
}
