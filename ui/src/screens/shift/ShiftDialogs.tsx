import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { SavePrintDialog } from "../output/SavePrintDialog";
import { PinDialog } from "../records/PinDialog";
import { CarryDialog } from "./CarryDialog";
import { ConcernsPanel } from "./ConcernsPanel";
import { MakeDialog } from "./MakeDialog";
import { ShiftCopiesDialog } from "./ShiftCopiesDialog";
import { WishesDialog } from "./WishesDialog";

export type ShiftDialog = "wishes" | "make" | "carry" | "pin" | "concerns" | "savePrint" | "copies";

export interface ShiftDialogsProps {
  open: Record<ShiftDialog, boolean>;
  close: (dialog: ShiftDialog) => void;
  openDialog: (dialog: ShiftDialog) => void;
  onPinUnlocked: () => void;
}

// The dialogs of the shift tab, above everything else of the frame.
export function ShiftDialogs({ open, close, openDialog, onPinUnlocked }: ShiftDialogsProps) {
  const closeWishes = () => {
    close("wishes");
    // New wishes change what the month's concerns say.
    const shifts = shiftTableStore.getState();
    if (shifts.hasAnyShift()) {
      const { year, month } = monthStore.getState();
      void shifts.refreshConcerns(year, month);
    }
  };
  return (
    <>
      {open.wishes && <WishesDialog onClose={closeWishes} />}
      {open.make && <MakeDialog onClose={() => close("make")} onShowConcerns={() => openDialog("concerns")} />}
      {open.carry && <CarryDialog onClose={() => close("carry")} onShowConcerns={() => openDialog("concerns")} />}
      {open.copies && <ShiftCopiesDialog onClose={() => close("copies")} />}
      {open.savePrint && (
        <SavePrintDialog onClose={() => close("savePrint")} onOpenConcerns={() => openDialog("concerns")} />
      )}
      {open.pin && <PinDialog onOk={onPinUnlocked} onClose={() => close("pin")} />}
      {open.concerns && <ConcernsPanel onClose={() => close("concerns")} />}
    </>
  );
}
