import type { ReactNode } from "react";
import { Backdrop } from "../../frame/Backdrop";
import css from "./Dialog.module.css";

interface Props {
  label: string;
  title: string;
  // Null while the dialog may not be closed (its command runs).
  onClose: (() => void) | null;
  size?: "normal" | "wide" | "wider";
  // When given, the body is a form with this id (a foot button submits it by id) and Enter submits it.
  form?: { id: string; onSubmit: () => void };
  children: ReactNode;
  foot: ReactNode;
}

export function CompanyDialog({ label, title, onClose, size = "normal", form, children, foot }: Props) {
  const panel = size === "wide" ? css.wide : size === "wider" ? css.wider : css.panel;
  return (
    <Backdrop className={css.backdrop} onDismiss={onClose}>
      <div className={panel} role="dialog" aria-modal="true" aria-label={label}>
        <div className={css.head}>{title}</div>
        <div className={css.body}>
          {form ? (
            <form
              id={form.id}
              className={css.body}
              style={{ padding: 0 }}
              onSubmit={(e) => {
                e.preventDefault();
                form.onSubmit();
              }}
            >
              {children}
            </form>
          ) : (
            children
          )}
        </div>
        <div className={css.foot}>{foot}</div>
      </div>
    </Backdrop>
  );
}
