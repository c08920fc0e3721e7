import { T } from "../dictionary";
import {
  carryLastMonth,
  clearAssignment,
  diagnoseCurrent,
  legalReport,
  listAssignments,
  makeShift,
  setAssignment,
} from "../frame/commands";
import { errorText } from "../frame/errorText";
import { failedLoad, loaded, loadOf, reloading, LOADING, type Load, type ViewLoad } from "../frame/load";
import type { Assignment, Finding, LegalReport, MakeShiftResult, ShiftPattern } from "../frame/records";
import { assignmentOfDuty, cellKey, dutyOfAssignment, type Duty } from "./cellDuty";
import { createStore } from "./createStore";
import { concernLineCount, groupFindings } from "./findingGroups";
import { monthKey, monthStore } from "./monthStore";

export const UNDO_LIMIT = 50;

export interface CellChange {
  staffId: number;
  date: string;
  duty: Duty;
  overMustRest?: boolean;
}

// One written cell of a user action and what it held before (null: nothing).
export interface UndoStep {
  staffId: number;
  date: string;
  before: Assignment | null;
}

export interface MadeMonth {
  concerns: number;
  filled: number;
  total: number;
}

// The saved shifts of the month on screen, with their concerns, the labour-law report and the undo
// of hand changes. The frame reads `assignments`, `status` and `notice`.
export interface ShiftTableState {
  year: number;
  month: number;
  assignments: Assignment[];
  cells: Map<string, Assignment>;
  // The month's saved shifts: read (named by their month), on their way, or failed.
  status: Load<string>;
  // "same", "up:N", "down:N" after a change of saved shifts, "undone" after an undo.
  notice: string | null;
  view: "normal" | "whole-month";
  showRole: boolean;
  concerns: Finding[];
  legal: LegalReport | null;
  dismissed: boolean;
  making: boolean;
  highlight: { staffId: number; dayIndex: number } | null;
  undoStack: UndoStep[][];

  load: (year: number, month: number) => Promise<void>;
  loadMonth: (year: number, month: number) => Promise<void>;
  setNotice: (notice: string | null) => void;
  setView: (view: "normal" | "whole-month") => void;
  toggleRole: () => void;
  setHighlight: (highlight: { staffId: number; dayIndex: number } | null) => void;
  dismissConcerns: () => void;
  canUndo: () => boolean;
  hasAnyShift: () => boolean;
  dutyOf: (staffId: number, date: string) => Duty | null;
  refreshLegal: (year: number, month: number) => Promise<void>;
  refreshConcerns: (year: number, month: number) => Promise<void>;
  changeDuty: (year: number, month: number, staffId: number, date: string, duty: Duty, overMustRest?: boolean) => Promise<void>;
  changeMany: (year: number, month: number, changes: CellChange[]) => Promise<void>;
  undo: (year: number, month: number) => Promise<"none" | "ok">;
  make: (year: number, month: number) => Promise<MadeMonth>;
  carry: (year: number, month: number) => Promise<MadeMonth>;
}

function indexCells(list: Assignment[]): Map<string, Assignment> {
  return new Map(list.map((a) => [cellKey(a.staffId, a.date), a]));
}

function withCell(cells: Map<string, Assignment>, staffId: number, date: string, a: Assignment | null) {
  const next = new Map(cells);
  if (a) next.set(cellKey(staffId, date), a);
  else next.delete(cellKey(staffId, date));
  return { cells: next, assignments: [...next.values()] };
}

async function writeBack(step: UndoStep): Promise<void> {
  if (step.before === null) await clearAssignment(step.staffId, step.date);
  else await setAssignment(step.before);
}

// Writes back every step, last first; each is tried, and the first failure is answered.
async function rollbackChanges(steps: UndoStep[]): Promise<unknown | null> {
  let failure: unknown | null = null;
  for (const step of [...steps].reverse()) {
    try {
      await writeBack(step);
    } catch (e) {
      failure ??= e;
    }
  }
  return failure;
}

export const shiftTableStore = createStore<ShiftTableState>((set, get) => {
  const current = (year: number, month: number) => get().year === year && get().month === month;

  const made = async (year: number, month: number, run: () => Promise<unknown>): Promise<MadeMonth> => {
    set({ making: true });
    try {
      const result = (await run()) as MakeShiftResult;
      let list: Assignment[];
      try {
        list = await listAssignments(year, month);
      } catch (e) {
        // The month is made but cannot be read: what is on screen is not what is stored now.
        if (current(year, month)) set({ status: failedLoad(e) });
        throw e;
      }
      set({
        assignments: list,
        cells: indexCells(list),
        status: loaded(monthKey(year, month)),
        concerns: result.after,
        dismissed: false,
        highlight: null,
        undoStack: [],
      });
      await get().refreshLegal(year, month);
      const legal = get().legal?.findings ?? [];
      return {
        concerns: concernLineCount(result.after, legal),
        filled: result.filled,
        total: result.total,
      };
    } finally {
      set({ making: false });
    }
  };

  return {
    year: 0,
    month: 0,
    assignments: [],
    cells: new Map(),
    status: LOADING,
    notice: null,
    view: "normal",
    showRole: true,
    concerns: [],
    legal: null,
    dismissed: false,
    making: false,
    highlight: null,
    undoStack: [],

    loadMonth: async (year, month) => {
      const key = monthKey(year, month);
      set({ year, month, status: reloading(get().status, key) });
      try {
        const list = await listAssignments(year, month);
        // The table is shown even when its diagnosis cannot be read; the concerns are advice.
        const concerns = list.length > 0 ? await diagnoseCurrent(year, month).then((f) => f as Finding[], () => []) : [];
        // A reply for a month the user has already left is dropped.
        if (!current(year, month)) return;
        set({
          assignments: list,
          cells: indexCells(list),
          concerns,
          status: loaded(key),
          dismissed: false,
          highlight: null,
          undoStack: [],
        });
        await get().refreshLegal(year, month);
      } catch (e) {
        if (current(year, month)) {
          set({ assignments: [], cells: new Map(), concerns: [], legal: null, undoStack: [], status: failedLoad(e) });
        }
      }
    },
    load: (year, month) => get().loadMonth(year, month),

    setNotice: (notice) => set({ notice }),
    setView: (view) => set({ view }),
    toggleRole: () => set({ showRole: !get().showRole }),
    setHighlight: (highlight) => set({ highlight }),
    dismissConcerns: () => set({ dismissed: true }),
    canUndo: () => get().undoStack.length > 0,
    hasAnyShift: () => get().cells.size > 0,
    dutyOf: (staffId, date) => dutyOfAssignment(get().cells.get(cellKey(staffId, date))),

    refreshLegal: async (year, month) => {
      if (get().cells.size === 0) {
        set({ legal: null });
        return;
      }
      try {
        const legal = (await legalReport(year, month, "plan")) as LegalReport;
        if (current(year, month)) set({ legal });
      } catch {
        // The labour-law part is advice; a month whose report cannot be read shows none.
        if (current(year, month)) set({ legal: null });
      }
    },

    refreshConcerns: async (year, month) => {
      const concerns = get().cells.size > 0 ? ((await diagnoseCurrent(year, month)) as Finding[]) : [];
      if (!current(year, month)) return;
      set({ concerns, dismissed: false });
      await get().refreshLegal(year, month);
    },

    changeDuty: (year, month, staffId, date, duty, overMustRest = false) =>
      get().changeMany(year, month, [{ staffId, date, duty, overMustRest }]),

    changeMany: async (year, month, changes) => {
      const before = groupFindings(get().concerns).length;
      const written: UndoStep[] = [];
      const after: Assignment[] = [];
      for (const change of changes) {
        const step = { staffId: change.staffId, date: change.date, before: get().cells.get(cellKey(change.staffId, change.date)) ?? null };
        const next = assignmentOfDuty(change.staffId, change.date, change.duty, change.overMustRest ?? false);
        try {
          await setAssignment(next);
        } catch (e) {
          const failure = await rollbackChanges(written);
          if (failure !== null) {
            await get().loadMonth(year, month).catch(() => undefined);
            monthStore.setState({ error: T.change.rollbackFailed + "（" + errorText(failure) + "）" });
          }
          throw e;
        }
        written.push(step);
        after.push(next);
      }
      let cells = get().cells;
      for (const a of after) cells = withCell(cells, a.staffId, a.date, a).cells;
      set({ cells, assignments: [...cells.values()], undoStack: [...get().undoStack, written].slice(-UNDO_LIMIT) });

      // The change is stored; a diagnosis that cannot be read leaves the concerns as they were.
      const concerns = await diagnoseCurrent(year, month).then(
        (list) => list as Finding[],
        () => get().concerns,
      );
      const d = groupFindings(concerns).length - before;
      set({
        concerns,
        dismissed: d > 0 ? false : get().dismissed,
        notice: d > 0 ? "up:" + d : d < 0 ? "down:" + -d : "same",
      });
      await get().refreshLegal(year, month);
    },

    undo: async (year, month) => {
      const stack = get().undoStack;
      if (stack.length === 0) return "none";
      const entry = stack[stack.length - 1];
      let cells = get().cells;
      for (const step of [...entry].reverse()) {
        await writeBack(step);
        cells = withCell(cells, step.staffId, step.date, step.before).cells;
      }
      set({ cells, assignments: [...cells.values()], undoStack: stack.slice(0, -1) });
      const concerns = await diagnoseCurrent(year, month).then(
        (list) => list as Finding[],
        () => get().concerns,
      );
      set({ concerns });
      await get().refreshLegal(year, month);
      return "ok";
    },

    make: (year, month) => made(year, month, () => makeShift(year, month)),
    carry: (year, month) => made(year, month, () => carryLastMonth(year, month)),
  };
});

// Shift patterns were deleted: the month's saved shifts are read again; when that fails, the shifts
// of the gone patterns are kept on screen as own times, as the database now holds them. Either way
// the table is taken anew, so the undo stack is emptied as on every reload: its steps may name a gone
// pattern, which no write accepts any more, and undoing them would leave the table apart from the
// store. The answer is the failure text, or null.
export async function monthPatternsVanished(removed: ShiftPattern[]): Promise<string | null> {
  const { year, month } = shiftTableStore.getState();
  if (year === 0) return null;
  try {
    const list = await listAssignments(year, month);
    if (shiftTableStore.getState().year === year && shiftTableStore.getState().month === month) {
      shiftTableStore.setState({ assignments: list, cells: indexCells(list), status: loaded(monthKey(year, month)), undoStack: [] });
    }
    return null;
  } catch (e) {
    const gone = new Map(removed.map((p) => [p.id, p]));
    const cells = new Map(shiftTableStore.getState().cells);
    for (const [key, a] of cells) {
      const p = a.kind === "pattern" && a.patternId !== null ? gone.get(a.patternId) : undefined;
      if (p) cells.set(key, { ...a, kind: "custom", patternId: null, fromMin: p.startMin, toMin: p.endMin, breakMin: p.breakMin });
    }
    shiftTableStore.setState({ cells, assignments: [...cells.values()], undoStack: [] });
    return errorText(e);
  }
}

// The saved shifts of the month on screen as a view waits for them.
export function useShiftsLoad(): ViewLoad {
  const status = shiftTableStore((s) => s.status);
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  return { load: loadOf(status, monthKey(year, month)), retry: () => shiftTableStore.getState().loadMonth(year, month) };
}
