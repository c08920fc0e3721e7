import type { ReactNode } from "react";
import { ModalFrame } from "../../frame/ModalFrame";
import css from "./Dialog.module.css";

interface Props {
  label: string;
  title: string;
  // Escape and a press beside it. Null while the dialog may not be closed (its command runs). An editor
  // dialog gives its way out (`useEditorDialog`'s leave), which asks before what it holds goes.
  onClose: (() => void) | null;
  // Going on cannot be taken back: the focus starts on the way back (`DialogFoot`'s back).
  focusBack?: boolean;
  size?: "normal" | "wide" | "wider";
  // When given, the body is a form with this id (a foot button submits it by id) and Enter submits it.
  form?: { id: string; onSubmit: () => void };
  children: ReactNode;
  foot: ReactNode;
  // What an editor dialog asks before what it holds goes (`useEditorDialog`'s question).
  question?: ReactNode;
}

export function CompanyDialog({ label, title, onClose, focusBack = false, size = "normal", form, children, foot, question }: Props) {
  const panel = size === "wide" ? css.wide : size === "wider" ? css.wider : css.panel;
  return (
    <ModalFrame label={label} onEscape={onClose} onPressBeside={onClose} focusBack={focusBack}>
      <div className={panel}>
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
      {question}
    </ModalFrame>
  );
}
