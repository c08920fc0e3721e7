export type ShiftDialog = "wishes" | "make" | "carry" | "pin" | "concerns" | "savePrint" | "copies";

export interface ShiftDialogsProps {
  open: Record<ShiftDialog, boolean>;
  close: (dialog: ShiftDialog) => void;
  openDialog: (dialog: ShiftDialog) => void;
  onPinUnlocked: () => void;
}

// The dialogs of the shift tab, above everything else of the frame.
export function ShiftDialogs(_props: ShiftDialogsProps) {
  return null;
}
