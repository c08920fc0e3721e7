import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";

// Wages stay out of sight while the costs are locked and no PIN has opened them.
export function wagesVisible(costLocked: boolean, unlocked: boolean): boolean {
  return !costLocked || unlocked;
}

export function useWagesShown(): boolean {
  const locked = monthStore((s) => s.store?.costLocked ?? false);
  // The unlock's end is stored; the store clears it when the time runs out, which re-renders.
  const until = recordsStore((s) => s.unlockedUntil);
  return wagesVisible(locked, Date.now() < until);
}
