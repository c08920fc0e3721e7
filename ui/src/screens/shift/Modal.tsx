import { createContext, useContext, useId, useLayoutEffect, useRef, type ReactNode } from "react";
import { T } from "../../dictionary";
import css from "./Modal.module.css";
import { Backdrop } from "../../frame/Backdrop";

interface Props {
  // Null while the dialog may not be closed (a command runs).
  onClose: (() => void) | null;
  width?: number;
  maxHeight?: string;
  // Escape when it should do less than closing (an open popover inside).
  onEscape?: () => void;
  screen: string;
  children: ReactNode;
}

// The id of the dialog's visible title, which names the dialog for a screen reader.
const TitleId = createContext<string | undefined>(undefined);

// A dimmed backdrop with one panel; Escape and a press on the backdrop itself close it. The panel is
// named by its title: a `ModalTitle` inside it, as `ModalHead` has.
export function Modal({ onClose, onEscape, width = 480, maxHeight = "90vh", screen, children }: Props) {
  const closeRef = useRef(onEscape ?? onClose);
  closeRef.current = onEscape ?? onClose;
  // Listening from the moment the panel is on screen: a passive effect would leave a short
  // window in which a dialog that just changed view (working → done) ignores Escape.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      closeRef.current?.();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  const titleId = useId();
  return (
    <Backdrop className={css.backdrop} onDismiss={onClose}>
      <div className={css.panel} style={{ width, maxHeight }} role="dialog" aria-modal="true" aria-labelledby={titleId} data-screen={screen}>
        <TitleId.Provider value={titleId}>{children}</TitleId.Provider>
      </div>
    </Backdrop>
  );
}

export function ModalTitle({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <div id={useContext(TitleId)} className={className}>
      {children}
    </div>
  );
}

export function ModalHead({ title, onClose }: { title: ReactNode; onClose?: () => void }) {
  return (
    <div className={css.head}>
      <ModalTitle className={css.title}>{title}</ModalTitle>
      {onClose && (
        <button type="button" className={css.x} onClick={onClose} aria-label={T.confirm.close}>
          ✕
        </button>
      )}
    </div>
  );
}

export function ModalBody({ children }: { children: ReactNode }) {
  return <div className={css.body}>{children}</div>;
}

export function ModalFoot({ children }: { children: ReactNode }) {
  return <div className={css.foot}>{children}</div>;
}

export function Button({
  kind = "plain",
  onClick,
  disabled,
  children,
}: {
  kind?: "plain" | "primary";
  onClick: () => void;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <button type="button" className={kind === "primary" ? css.primary : css.plain} onClick={onClick} disabled={disabled}>
      {children}
    </button>
  );
}
