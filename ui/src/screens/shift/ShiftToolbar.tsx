export interface ShiftToolbarProps {
  concernCount: number;
  canUndo: boolean;
  onWishes: () => void;
  onMake: () => void;
  onCarry: () => void;
  onConcerns: () => void;
  onCopies: () => void;
  onSavePrint: () => void;
  onUndo: () => void;
}

export function ShiftToolbar(_props: ShiftToolbarProps) {
  return null;
}
