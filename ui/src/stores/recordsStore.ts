import { createStore } from "./createStore";

// How long a correct cost PIN keeps the costs open.
export const UNLOCK_MS = 15 * 60 * 1000;

export interface RecordsState {
  unlockedUntil: number;
  unlock: (now?: number) => void;
  isUnlocked: (now?: number) => boolean;
}

export const recordsStore = createStore<RecordsState>((set, get) => ({
  unlockedUntil: 0,
  unlock: (now = Date.now()) => set({ unlockedUntil: now + UNLOCK_MS }),
  isUnlocked: (now = Date.now()) => now < get().unlockedUntil,
}));
