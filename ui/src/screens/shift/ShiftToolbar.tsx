export interface ShiftToolbarProps {
  // The number shown on the concerns button.
  concerns: number;
  onOpenWishes: () => void;
  onMakeShift: () => void;
  onCarry: () => void;
  onOpenConcerns: () => void;
  onUndo: () => void;
  canUndo: boolean;
  // The month's earlier copies.
  onOpenBackups: () => void;
  onSavePrint: () => void;
}

export function ShiftToolbar(_props: ShiftToolbarProps) {
  return null;
}
