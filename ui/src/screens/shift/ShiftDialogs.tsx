import { PinDialog } from "../records/PinDialog";
import { SavePrintDialog } from "../output/SavePrintDialog";

export type ShiftDialog = "wishes" | "make" | "carry" | "pin" | "concerns" | "savePrint" | "copies";

export interface ShiftDialogsProps {
  open: Record<ShiftDialog, boolean>;
  close: (dialog: ShiftDialog) => void;
  openDialog: (dialog: ShiftDialog) => void;
  onPinUnlocked: () => void;
}

// The dialogs of the shift tab, above everything else of the frame.
export function ShiftDialogs({ open, close, openDialog, onPinUnlocked }: ShiftDialogsProps) {
  return (
    <>
      {open.savePrint && (
        <SavePrintDialog onClose={() => close("savePrint")} onOpenConcerns={() => openDialog("concerns")} />
      )}
      {open.pin && <PinDialog onOk={onPinUnlocked} onClose={() => close("pin")} />}
    </>
  );
}
