import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";

// Wages stay out of sight while the costs are locked and no PIN has opened them.
export function wagesVisible(costLocked: boolean, unlocked: boolean): boolean {
  return !costLocked || unlocked;
}

export function useWagesShown(): boolean {
  const locked = monthStore((s) => s.store?.costLocked ?? false);
  const unlocked = recordsStore((s) => s.isUnlocked());
  return wagesVisible(locked, unlocked);
}
