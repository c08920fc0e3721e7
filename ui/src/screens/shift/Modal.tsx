import { createContext, useContext, useId, type ReactNode } from "react";
import { T } from "../../dictionary";
import { AnswerButton, ModalFrame } from "../../frame/ModalFrame";
import css from "./Modal.module.css";

interface Props {
  // Null while the dialog may not be closed (a command runs).
  onClose: (() => void) | null;
  width?: number;
  maxHeight?: string;
  // Escape when it should do less than closing (an open popover inside).
  onEscape?: () => void;
  // A press beside the panel: closing, where none is given.
  onPressBeside?: (() => void) | null;
  // Going on cannot be taken back: the focus starts on the way back (`Button` marked `wayBack`).
  focusBack?: boolean;
  screen: string;
  children: ReactNode;
}

// The id of the dialog's visible title, which names the dialog for a screen reader.
const TitleId = createContext<string | undefined>(undefined);

// One panel in the page's modal dialog; Escape and a press beside the panel close it. The panel is
// named by its title: a `ModalTitle` inside it, as `ModalHead` has.
export function Modal({ onClose, onEscape, onPressBeside, focusBack = false, width = 480, maxHeight = "90vh", screen, children }: Props) {
  const titleId = useId();
  return (
    <ModalFrame
      labelledBy={titleId}
      onEscape={onEscape ?? onClose}
      onPressBeside={onPressBeside === undefined ? onClose : onPressBeside}
      focusBack={focusBack}
      mark={{ "data-screen": screen }}
    >
      <div className={css.panel} style={{ width, maxHeight }}>
        <TitleId.Provider value={titleId}>{children}</TitleId.Provider>
      </div>
    </ModalFrame>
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

// A button of the dialog's foot; `wayBack` marks the one that leaves the dialog as it was.
export function Button({
  kind = "plain",
  wayBack = false,
  onClick,
  disabled,
  children,
}: {
  kind?: "plain" | "primary";
  wayBack?: boolean;
  onClick: () => void;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <AnswerButton className={kind === "primary" ? css.primary : css.plain} wayBack={wayBack} onClick={onClick} disabled={disabled}>
      {children}
    </AnswerButton>
  );
}
