import type { HTMLAttributes, ReactNode } from "react";

interface Props extends Omit<HTMLAttributes<HTMLDivElement>, "onMouseDown"> {
  // Null while the dialog may not be closed (a command runs).
  onDismiss: (() => void) | null;
  children: ReactNode;
}

// The dimmed layer behind a dialog: a press on the layer itself, not on the dialog, closes it.
export function Backdrop({ onDismiss, children, ...rest }: Props) {
  return (
    <div
      {...rest}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onDismiss?.();
      }}
    >
      {children}
    </div>
  );
}
