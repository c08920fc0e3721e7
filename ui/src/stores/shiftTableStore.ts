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
  // The lines of the made month's concerns; null when they could not be read.
  concerns: number | null;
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
  // The month's concerns (`concerns` and `legal`, read together after its shifts): read (named by
  // their month), on their way, or failed.
  concernsStatus: Load<string>;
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

  // The concerns of the month whose shifts were just read: its diagnosis (the one a make has just
  // answered, when given) and its labour-law report, read together. A part that fails is told as
  // failed, never as a month without concerns; a reread of the same month keeps what is shown
  // meanwhile. Answers whether they were read.
  const readConcerns = async (year: number, month: number, diagnosed?: Finding[]): Promise<boolean> => {
    const key = monthKey(year, month);
    if (get().cells.size === 0) {
      set({ concerns: diagnosed ?? [], legal: null, concernsStatus: loaded(key) });
      return true;
    }
    set({ concernsStatus: reloading(get().concernsStatus, key) });
    try {
      const concerns = diagnosed ?? ((await diagnoseCurrent(year, month)) as Finding[]);
      const legal = (await legalReport(year, month, "plan")) as LegalReport;
      if (!current(year, month)) return false;
      set({ concerns, legal, concernsStatus: loaded(key) });
      return true;
    } catch (e) {
      if (current(year, month)) set({ concernsStatus: failedLoad(e) });
      return false;
    }
  };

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
      const read = await readConcerns(year, month, result.after);
      return {
        concerns: read ? concernLineCount(result.after, get().legal?.findings ?? []) : null,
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
    concernsStatus: LOADING,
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
      set({ year, month, status: reloading(get().status, key), concernsStatus: reloading(get().concernsStatus, key) });
      let list: Assignment[];
      try {
        list = await listAssignments(year, month);
      } catch (e) {
        // The concerns of shifts that could not be read are not known either.
        if (current(year, month)) {
          set({ assignments: [], cells: new Map(), concerns: [], legal: null, undoStack: [], status: failedLoad(e), concernsStatus: failedLoad(e) });
        }
        return;
      }
      // A reply for a month the user has already left is dropped.
      if (!current(year, month)) return;
      // The table is shown even when its concerns cannot be read: they are told failed on their own.
      set({ assignments: list, cells: indexCells(list), status: loaded(key), dismissed: false, highlight: null, undoStack: [] });
      await readConcerns(year, month);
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

    refreshConcerns: async (year, month) => {
      // Concerns are read only of shifts that were read; a month still loading reads them itself.
      if (!current(year, month) || loadOf(get().status, monthKey(year, month)).kind !== "loaded") return;
      set({ dismissed: false });
      await readConcerns(year, month);
    },

    changeDuty: (year, month, staffId, date, duty, overMustRest = false) =>
      get().changeMany(year, month, [{ staffId, date, duty, overMustRest }]),

    changeMany: async (year, month, changes) => {
      // The groups before the change, when they were read for this month: a count never read is
      // not compared with.
      const known = loadOf(get().concernsStatus, monthKey(year, month)).kind === "loaded";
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

      // The change is stored; concerns that cannot be read afterwards are told failed, and the
      // notice then says only that the change was made.
      const read = await readConcerns(year, month);
      const d = read && known ? groupFindings(get().concerns).length - before : 0;
      set({
        dismissed: d > 0 ? false : get().dismissed,
        notice: d > 0 ? "up:" + d : d < 0 ? "down:" + -d : "same",
      });
    },

    undo: async (year, month) => {
      const stack = get().undoStack;
      if (stack.length === 0) return "none";
      const entry = stack[stack.length - 1];
      let cells = get().cells;
      let written = 0;
      for (const step of [...entry].reverse()) {
        try {
          await writeBack(step);
        } catch (e) {
          // Part of the entry is written back: the table is read again, so that it shows what is
          // stored, as after a change of several cells that could not be taken back.
          if (written > 0) await get().loadMonth(year, month);
          throw e;
        }
        written++;
        cells = withCell(cells, step.staffId, step.date, step.before).cells;
      }
      set({ cells, assignments: [...cells.values()], undoStack: stack.slice(0, -1) });
      await readConcerns(year, month);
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

// The month's concerns as a view waits for them: known only once the month's shifts are read.
// Reading again reads what failed: the month with its concerns, or the concerns alone.
function concernsLoadOf(s: ShiftTableState, key: string): Load<string> {
  const shifts = loadOf(s.status, key);
  return shifts.kind !== "loaded" ? shifts : loadOf(s.concernsStatus, key);
}

export function useConcernsLoad(): ViewLoad {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const load = shiftTableStore((s) => concernsLoadOf(s, monthKey(year, month)));
  return {
    load,
    retry: () => {
      const s = shiftTableStore.getState();
      return loadOf(s.status, monthKey(year, month)).kind === "failed" ? s.loadMonth(year, month) : s.refreshConcerns(year, month);
    },
  };
}

// The concern lines of the month on screen as its toolbar and its save count them: none once
// dismissed, else the lines of what was read; not known while the concerns are not read.
export function concernLines(s: ShiftTableState, key: string): Load<number> {
  if (s.dismissed) return loaded(0);
  const load = concernsLoadOf(s, key);
  return load.kind === "loaded" ? loaded(concernLineCount(s.concerns, s.legal?.findings ?? [])) : load;
}
