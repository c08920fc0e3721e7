import { listAssignments } from "../frame/commands";
import { errorText } from "../frame/errorText";
import type { Assignment } from "../frame/records";
import { createStore } from "./createStore";

// The saved shifts of the month on screen. The month grid builds its editing, concerns and undo on
// this store; the frame reads whether the month has shifts and shows the notices it sets.
export interface ShiftTableState {
  year: number;
  month: number;
  assignments: Assignment[];
  loaded: boolean;
  error: string | null;
  // "same", "up:N", "down:N" after a change of saved shifts, "undone" after an undo.
  notice: string | null;
  load: (year: number, month: number) => Promise<void>;
  setNotice: (notice: string | null) => void;
}

export const shiftTableStore = createStore<ShiftTableState>((set, get) => ({
  year: 0,
  month: 0,
  assignments: [],
  loaded: false,
  error: null,
  notice: null,
  load: async (year, month) => {
    set({ year, month });
    try {
      const assignments = await listAssignments(year, month);
      // A reply for a month the user has already left is dropped.
      if (get().year === year && get().month === month) set({ assignments, loaded: true, error: null });
    } catch (e) {
      if (get().year === year && get().month === month) set({ assignments: [], loaded: true, error: errorText(e) });
    }
  },
  setNotice: (notice) => set({ notice }),
}));

// Patterns were deleted: the month's saved shifts are read again so that none points at a gone
// pattern; the answer is the failure text, or null.
export async function monthPatternsVanished(_ids: number[]): Promise<string | null> {
  const { year, month } = shiftTableStore.getState();
  if (year === 0) return null;
  await shiftTableStore.getState().load(year, month);
  return shiftTableStore.getState().error;
}
