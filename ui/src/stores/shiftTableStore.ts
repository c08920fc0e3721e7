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
import { replacingData } from "../frame/replacing";
import { savedBeforeLeaving } from "../frame/savesOnTheirWay";
import { reportUnsaved } from "../frame/unsaved";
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

// Who hears what became of a change, as it becomes known.
export interface ChangeTold {
  stored?: () => void;
  refused?: (e: unknown) => void;
}

// One written cell of a user action and what it held before (null: nothing).
export interface UndoStep {
  staffId: number;
  date: string;
  before: Assignment | null;
}

// A change of the table refused after its popover had gone: told with the cell it was for.
export interface Refusal {
  id: number;
  // The month of the change (`monthKey`).
  month: string;
  // The member and the day with its year, as the popover's head names them; or the undo, with its month.
  where: string;
  // What became of it, where that is not simply that it was not saved (an undo taken back part of the way).
  told?: string;
  reason: string;
  // The cells (`cellKey`) the change was for that no later change has stored: once none is left,
  // what was refused has been made good and the refusal goes.
  cells: string[];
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
  // "same", "up:N", "down:N" after a change of saved shifts, "undone" after an undo; "changed:Y-M"
  // or "undone:Y-M" where the month Y-M was left before the answer came.
  notice: string | null;
  view: "normal" | "whole-month";
  showRole: boolean;
  concerns: Finding[];
  legal: LegalReport | null;
  dismissed: boolean;
  making: boolean;
  highlight: { staffId: number; dayIndex: number } | null;
  undoStack: UndoStep[][];
  // A new number each time the undo stack is taken anew with the month (read or made): a change
  // asked for before that goes on no stack it was not made on.
  undoEpoch: number;
  // The cells (`cellKey`) that a change or an undo is writing, or waits to write; one cell may be
  // named more than once.
  pending: string[];
  // Changes refused after their popover had gone, until the user has read them.
  refusals: Refusal[];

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
  // `told.stored` is called once every write of the change is stored, before the concerns are read
  // again; `told.refused`, where it was not, before anything waiting for the table's writes goes on.
  changeDuty: (year: number, month: number, staffId: number, date: string, duty: Duty, overMustRest?: boolean, told?: ChangeTold) => Promise<void>;
  changeMany: (year: number, month: number, changes: CellChange[], told?: ChangeTold) => Promise<void>;
  undo: (year: number, month: number) => Promise<"none" | "ok">;
  make: (year: number, month: number) => Promise<MadeMonth>;
  carry: (year: number, month: number) => Promise<MadeMonth>;
  tellRefused: (refusal: Omit<Refusal, "id">) => void;
  dismissRefusals: () => void;
  // The user went on without it: it is told no more.
  letRefusalGo: (id: number) => void;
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

// An empty undo stack for a table taken anew, under a new number: a change asked for on the stack
// before goes on no later one.
const undoTakenAnew = (state: ShiftTableState): Pick<ShiftTableState, "undoStack" | "undoEpoch"> => ({
  undoStack: [],
  undoEpoch: state.undoEpoch + 1,
});

// Each key taken out of `pending` once.
function freed(pending: string[], keys: string[]): string[] {
  const left = [...pending];
  for (const key of keys) {
    const at = left.indexOf(key);
    if (at >= 0) left.splice(at, 1);
  }
  return left;
}

// The refusals left once a hand change has stored these cells: each keeps the cells of its own
// change not stored since, and goes once none is left. The same list where none was touched.
function madeGood(refusals: Refusal[], stored: string[]): Refusal[] {
  if (!refusals.some((r) => r.cells.some((c) => stored.includes(c)))) return refusals;
  return refusals.flatMap((r) => {
    const cells = r.cells.filter((c) => !stored.includes(c));
    return cells.length === 0 ? [] : [{ ...r, cells }];
  });
}

// A notice of the month on screen, or of another month, named.
const elsewhere = (notice: "changed" | "undone", year: number, month: number) => notice + ":" + monthKey(year, month);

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
  // The table holds the month as read: what a change of it stores is taken into the cells. While
  // the month is on its way, its reading is sent after what was written before it and brings it.
  const shows = (year: number, month: number) =>
    current(year, month) && loadOf(get().status, monthKey(year, month)).kind === "loaded";
  const anew = () => undoTakenAnew(get());

  // The table's writes go to the core one change (or undo) at a time, in the order they were made:
  // each takes the cells as the changes before it left them, and an undo takes back the change made
  // last. Only the writes wait in turn; the clicks and the readings after them do not. A closing
  // window and a change of the data shown wait for every turn.
  let writing: Promise<unknown> = Promise.resolve();
  const inTurn = <R>(run: () => Promise<R>): Promise<R> => {
    const turn = savedBeforeLeaving(writing.then(run), T.nav.shift, "month");
    writing = turn.catch(() => undefined);
    return turn;
  };

  // Readings of the concerns overlap when changes follow each other quickly; only the last one
  // asked for is taken, and it tells.
  let readings = 0;
  let refusalIds = 0;

  // The concerns of the month whose shifts were just read: its diagnosis (the one a make has just
  // answered, when given) and its labour-law report, read together. A part that fails is told as
  // failed, never as a month without concerns; a reread of the same month keeps what is shown
  // meanwhile. Answers whether they were read, or null where the answer was not taken (the month
  // was left, or a later reading was asked for).
  const readConcerns = async (year: number, month: number, diagnosed?: Finding[]): Promise<boolean | null> => {
    const key = monthKey(year, month);
    const ticket = ++readings;
    const taken = () => current(year, month) && ticket === readings;
    if (get().cells.size === 0) {
      set({ concerns: diagnosed ?? [], legal: null, concernsStatus: loaded(key) });
      return true;
    }
    set({ concernsStatus: reloading(get().concernsStatus, key) });
    try {
      const concerns = diagnosed ?? ((await diagnoseCurrent(year, month)) as Finding[]);
      const legal = (await legalReport(year, month, "plan")) as LegalReport;
      if (!taken()) return null;
      set({ concerns, legal, concernsStatus: loaded(key) });
      return true;
    } catch (e) {
      if (!taken()) return null;
      set({ concernsStatus: failedLoad(e) });
      return false;
    }
  };

  // A change that could not be taken back whole: the month on screen is read again (its undo
  // stack with it, as on every reading); a month left is read when it is opened again.
  const rollbackFailed = async (year: number, month: number, failure: unknown) => {
    if (current(year, month)) {
      await get().loadMonth(year, month).catch(() => undefined);
      monthStore.setState({ error: T.change.rollbackFailed + "（" + errorText(failure) + "）" });
    } else {
      monthStore.setState({ error: T.change.rollbackFailedIn(year, month) + "（" + errorText(failure) + "）" });
    }
  };

  // Writes one change in its turn. Each cell's former content is the table's where the month is
  // shown as read (the changes before this one taken in), else what it was when the change was
  // asked for. Stored, the change goes into the cells and onto the undo stack it was asked on, where
  // its month is still the one shown; refused, what was written of it is taken back. Answers what
  // the notice after it compares with: the concern lines before it, when they were known.
  const writeChange = async (
    year: number,
    month: number,
    changes: CellChange[],
    asked: Map<string, Assignment | null>,
    epoch: number,
  ): Promise<number | null> => {
    const keys = changes.map((c) => cellKey(c.staffId, c.date));
    let done = false;
    const finish = (more: Partial<ShiftTableState> = {}) => {
      done = true;
      set({ ...more, pending: freed(get().pending, keys) });
    };
    try {
      const onScreen = shows(year, month);
      const known = onScreen && loadOf(get().concernsStatus, monthKey(year, month)).kind === "loaded";
      const lines = groupFindings(get().concerns).length;
      const written: UndoStep[] = [];
      const after: Assignment[] = [];
      for (const change of changes) {
        const key = cellKey(change.staffId, change.date);
        const before = (onScreen ? get().cells.get(key) : asked.get(key)) ?? null;
        const next = assignmentOfDuty(change.staffId, change.date, change.duty, change.overMustRest ?? false);
        try {
          await setAssignment(next);
        } catch (e) {
          const failure = await rollbackChanges(written);
          finish();
          if (failure !== null) await rollbackFailed(year, month, failure);
          throw e;
        }
        written.push({ staffId: change.staffId, date: change.date, before });
        after.push(next);
      }
      const refusals = madeGood(get().refusals, keys);
      if (shows(year, month)) {
        let cells = get().cells;
        for (const a of after) cells = withCell(cells, a.staffId, a.date, a).cells;
        const undoStack = get().undoEpoch === epoch ? [...get().undoStack, written].slice(-UNDO_LIMIT) : get().undoStack;
        finish({ cells, assignments: [...cells.values()], undoStack, refusals });
      } else {
        finish({ refusals });
      }
      return known ? lines : null;
    } finally {
      if (!done) finish();
    }
  };

  // Tells what became of a stored change: of the month on screen, how its concerns moved; of a
  // month left meanwhile, that month's shifts were changed.
  const tellChange = async (year: number, month: number, linesBefore: number | null) => {
    if (!shows(year, month)) {
      set({ notice: current(year, month) ? "same" : elsewhere("changed", year, month) });
      return;
    }
    const read = await readConcerns(year, month);
    if (!current(year, month)) {
      set({ notice: elsewhere("changed", year, month) });
      return;
    }
    // A later reading, of a later change, tells for both.
    if (read === null) return;
    // Concerns that cannot be read afterwards are told failed, and the notice then says only that
    // the change was made.
    const d = read && linesBefore !== null ? groupFindings(get().concerns).length - linesBefore : 0;
    set({
      dismissed: d > 0 ? false : get().dismissed,
      notice: d > 0 ? "up:" + d : d < 0 ? "down:" + -d : "same",
    });
  };

  // The month made anew replaces the month's cells once every change before it is stored, and takes
  // none until it is read back.
  const made = async (what: "make" | "carry", year: number, month: number, run: () => Promise<unknown>): Promise<MadeMonth> => {
    set({ making: true });
    try {
      return await replacingData(what, async () => {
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
          ...anew(),
        });
        const read = await readConcerns(year, month, result.after);
        return {
          concerns: read ? concernLineCount(result.after, get().legal?.findings ?? []) : null,
          filled: result.filled,
          total: result.total,
        };
      }, monthKey(year, month));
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
    undoEpoch: 0,
    pending: [],
    refusals: [],

    loadMonth: async (year, month) => {
      const key = monthKey(year, month);
      // Another month's undo stack is not this one's, even while this one is on its way.
      const other = current(year, month) ? {} : anew();
      set({ year, month, status: reloading(get().status, key), concernsStatus: reloading(get().concernsStatus, key), ...other });
      let list: Assignment[];
      try {
        list = await listAssignments(year, month);
      } catch (e) {
        // The concerns of shifts that could not be read are not known either.
        if (current(year, month)) {
          set({ assignments: [], cells: new Map(), concerns: [], legal: null, ...anew(), status: failedLoad(e), concernsStatus: failedLoad(e) });
        }
        return;
      }
      // A reply for a month the user has already left is dropped.
      if (!current(year, month)) return;
      // The table is shown even when its concerns cannot be read: they are told failed on their own.
      set({ assignments: list, cells: indexCells(list), status: loaded(key), dismissed: false, highlight: null, ...anew() });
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

    changeDuty: (year, month, staffId, date, duty, overMustRest = false, told) =>
      get().changeMany(year, month, [{ staffId, date, duty, overMustRest }], told),

    // The change's cells are pending from the click on, so that nothing else is sent for them
    // before it answers; the click that asked for it waits for nothing.
    changeMany: async (year, month, changes, told = {}) => {
      const keys = changes.map((c) => cellKey(c.staffId, c.date));
      const asked = new Map(keys.map((key) => [key, get().cells.get(key) ?? null] as const));
      const epoch = get().undoEpoch;
      set({ pending: [...get().pending, ...keys] });
      // The refusal is told within the turn: the close or a replacement waiting for the table's
      // writes finds it told.
      const linesBefore = await inTurn(() =>
        writeChange(year, month, changes, asked, epoch).catch((e: unknown) => {
          told.refused?.(e);
          throw e;
        }),
      );
      told.stored?.();
      await tellChange(year, month, linesBefore);
    },

    // Takes back the change made last, in its turn after the changes asked for before it. Where a
    // write is refused on the way, what was written back stays so on screen and off the stack, and
    // what was not stays on it, to be undone once the store takes it; the entries below stay too.
    // The refusal is told above the table, as a change's is, with the cells it did not write back,
    // before its turn has answered: whatever waits for the table's writes finds it told.
    undo: async (year, month) => {
      const answer = await inTurn(async () => {
        const stack = get().undoStack;
        if (!shows(year, month) || stack.length === 0) return null;
        const entry = stack[stack.length - 1];
        const keys = entry.map((s) => cellKey(s.staffId, s.date));
        set({ pending: [...get().pending, ...keys] });
        const back: UndoStep[] = [];
        let failure: { error: unknown } | null = null;
        for (const step of [...entry].reverse()) {
          try {
            await writeBack(step);
          } catch (e) {
            failure = { error: e };
            break;
          }
          back.push(step);
        }
        const rest = entry.slice(0, entry.length - back.length);
        const next: Partial<ShiftTableState> = {
          pending: freed(get().pending, keys),
          refusals: madeGood(get().refusals, back.map((step) => cellKey(step.staffId, step.date))),
          undoStack: get().undoStack.flatMap((e) => (e !== entry ? [e] : rest.length > 0 ? [rest] : [])),
        };
        if (shows(year, month)) {
          let cells = get().cells;
          for (const step of back) cells = withCell(cells, step.staffId, step.date, step.before).cells;
          Object.assign(next, { cells, assignments: [...cells.values()] });
        }
        set(next);
        if (failure !== null) {
          get().tellRefused({
            month: monthKey(year, month),
            where: T.change.undoOf(year, month),
            told: current(year, month) ? T.change.undoUnfinished : T.change.undoUnfinishedElsewhere,
            reason: errorText(failure.error),
            cells: rest.map((step) => cellKey(step.staffId, step.date)),
          });
        }
        return { written: back.length, failure };
      });
      if (answer === null) return "none";
      if (answer.written > 0 && shows(year, month)) await readConcerns(year, month);
      if (answer.failure !== null) throw answer.failure.error;
      set({ notice: current(year, month) ? "undone" : elsewhere("undone", year, month) });
      return "ok";
    },

    make: (year, month) => made("make", year, month, () => makeShift(year, month)),
    carry: (year, month) => made("carry", year, month, () => carryLastMonth(year, month)),

    tellRefused: (refusal) => set({ refusals: [...get().refusals, { ...refusal, id: ++refusalIds }] }),
    dismissRefusals: () => set({ refusals: [] }),
    letRefusalGo: (id) => set({ refusals: get().refusals.filter((r) => r.id !== id) }),
  };
});

// A change told refused above the table is not saved until the user makes it again; the window's
// close, and whatever replaces the data shown, ask first while its words are there, unclosed. The
// notice is on every screen, so leaving one does not drop it.
reportUnsaved(
  () =>
    shiftTableStore.getState().refusals.map((r) => ({
      what: r.where,
      refused: true,
      month: r.month,
      instance: r.id,
      letGo: () => shiftTableStore.getState().letRefusalGo(r.id),
    })),
  () => T.nav.shift,
  "month",
);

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
      shiftTableStore.setState({
        assignments: list,
        cells: indexCells(list),
        status: loaded(monthKey(year, month)),
        ...undoTakenAnew(shiftTableStore.getState()),
      });
    }
    return null;
  } catch (e) {
    const gone = new Map(removed.map((p) => [p.id, p]));
    const cells = new Map(shiftTableStore.getState().cells);
    for (const [key, a] of cells) {
      const p = a.kind === "pattern" && a.patternId !== null ? gone.get(a.patternId) : undefined;
      if (p) cells.set(key, { ...a, kind: "custom", patternId: null, fromMin: p.startMin, toMin: p.endMin, breakMin: p.breakMin });
    }
    shiftTableStore.setState({ cells, assignments: [...cells.values()], ...undoTakenAnew(shiftTableStore.getState()) });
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
