import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import type { Assignment, ShiftPattern } from "../frame/records";
import { cellKey } from "./cellDuty";
import { monthStore, onPatternsVanished, SHOP_KEY } from "./monthStore";
import { failedLoad, loaded } from "../frame/load";
import { concernLines, monthPatternsVanished, shiftTableStore, UNDO_LIMIT, type CellChange } from "./shiftTableStore";
import { deferred, installFakeHost, type FakeHost } from "../testing/testBridge";

const shifts0 = shiftTableStore.getState();
const month0 = monthStore.getState();

const early: Assignment = { staffId: 1, date: "2027-01-05", kind: "pattern", patternId: 3, fromMin: null, toMin: null, breakMin: null };

function finding(kind: string, date: string) {
  return { kind, date, severity: "notice", day: 0, staffId: 1, roleId: null, patternId: null, groupId: null, fromMin: null, toMin: null, otherStaffId: null, count: null, count2: null, months: null };
}

// A host with a small saved month that keeps what is written to it.
function host(over: FakeHost["answers"] = {}) {
  const db = new Map<string, Assignment>([[cellKey(early.staffId, early.date), early]]);
  let diagnosis: unknown[] = [];
  const h = installFakeHost({
    list_assignments: (a) => [...db.values()].filter((row) => row.date.startsWith(a.year + "-" + String(a.month).padStart(2, "0"))),
    set_assignment: (a) => {
      const row = a.assignment as Assignment;
      db.set(cellKey(row.staffId, row.date), row);
      return null;
    },
    clear_assignment: (a) => {
      db.delete(cellKey(a.staffId as number, a.date as string));
      return null;
    },
    diagnose_current: () => diagnosis,
    legal_report: () => ({ findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false }),
    ...over,
  });
  return { h, db, setDiagnosis: (d: unknown[]) => (diagnosis = d) };
}

const state = () => shiftTableStore.getState();

// The app joins the two stores where it is put together; these tests stand in for it.
beforeAll(() => onPatternsVanished(monthPatternsVanished));

beforeEach(async () => {
  shiftTableStore.setState(shifts0, true);
  monthStore.setState(month0, true);
});

afterEach(() => {
  delete window.__harvoBridge;
});

describe("hand changes of cells", () => {
  it("hands a shift to another member as one undo entry; one undo puts back both cells, clearing the empty one", async () => {
    const { h, db } = host();
    await state().loadMonth(2027, 1);
    await state().changeMany(2027, 1, [
      { staffId: 1, date: early.date, duty: { kind: "rest" } },
      { staffId: 2, date: early.date, duty: { kind: "pattern", patternId: 3 } },
    ]);
    expect(state().dutyOf(1, early.date)).toEqual({ kind: "rest" });
    expect(state().dutyOf(2, early.date)).toEqual({ kind: "pattern", patternId: 3 });
    expect(state().undoStack).toHaveLength(1);

    h.calls.length = 0;
    expect(await state().undo(2027, 1)).toBe("ok");
    expect(h.names().slice(0, 2)).toEqual(["clear_assignment", "set_assignment"]);
    expect([...db.values()]).toEqual([early]);
    expect(state().dutyOf(2, early.date)).toBeNull();
    expect(state().dutyOf(1, early.date)).toEqual({ kind: "pattern", patternId: 3 });
    expect(state().canUndo()).toBe(false);
    expect(await state().undo(2027, 1)).toBe("none");
  });

  it("writes the first cell back when the second write fails, and leaves the table and the undo stack as they were", async () => {
    const { h, db } = host();
    await state().loadMonth(2027, 1);
    let writes = 0;
    const plain = h.answers.set_assignment;
    h.answers.set_assignment = (a) => {
      writes += 1;
      if (writes === 2) throw "この日は保存できませんでした";
      return plain(a);
    };
    await expect(
      state().changeMany(2027, 1, [
        { staffId: 1, date: early.date, duty: { kind: "rest" } },
        { staffId: 2, date: early.date, duty: { kind: "pattern", patternId: 3 } },
      ]),
    ).rejects.toBe("この日は保存できませんでした");
    expect([...db.values()]).toEqual([early]);
    expect(state().dutyOf(1, early.date)).toEqual({ kind: "pattern", patternId: 3 });
    expect(state().undoStack).toHaveLength(0);
    expect(monthStore.getState().error).toBeNull();
  });

  it("reloads the month and says so when the rollback fails too", async () => {
    const { h } = host();
    await state().loadMonth(2027, 1);
    h.answers.clear_assignment = () => {
      throw "消せません";
    };
    // The first write is stored, the second refused, and taking the first back fails.
    let writes = 0;
    h.answers.set_assignment = () => {
      writes += 1;
      if (writes >= 2) throw "書けません";
      return null;
    };
    await expect(
      state().changeMany(2027, 1, [
        { staffId: 2, date: "2027-01-06", duty: { kind: "rest" } },
        { staffId: 3, date: "2027-01-06", duty: { kind: "rest" } },
      ]),
    ).rejects.toBe("書けません");
    expect(monthStore.getState().error).toBe(T.change.rollbackFailed + "（消せません）");
    expect(h.names().filter((n) => n === "list_assignments")).toHaveLength(2);
  });

  it("keeps only the last 50 changes to undo", async () => {
    host();
    await state().loadMonth(2027, 1);
    for (let i = 0; i < UNDO_LIMIT + 1; i++) {
      await state().changeDuty(2027, 1, 1, early.date, i % 2 ? { kind: "rest" } : { kind: "custom", from: "9:00", to: "1" + (i % 9) + ":00", breakMin: 0 });
    }
    expect(state().undoStack).toHaveLength(UNDO_LIMIT);
    // The oldest kept entry is the second change: its before is what the first change wrote.
    expect(state().undoStack[0][0].before?.kind).toBe("custom");
  });

  it.each([
    [[], [finding("long_run", "2027-01-05"), finding("hard_broken", "2027-01-06")], "up:2", false],
    [[finding("long_run", "2027-01-05"), finding("hard_broken", "2027-01-06")], [finding("long_run", "2027-01-05")], "down:1", true],
    // Equal findings on another date fold into the same line: nothing changes.
    [[finding("long_run", "2027-01-05")], [finding("long_run", "2027-01-05"), finding("long_run", "2027-01-09")], "same", true],
  ])("compares the concern lines before and after a change", async (before, after, notice, staysDismissed) => {
    const { setDiagnosis } = host();
    setDiagnosis(before);
    await state().loadMonth(2027, 1);
    state().dismissConcerns();
    setDiagnosis(after);
    await state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    expect(state().notice).toBe(notice);
    expect(state().dismissed).toBe(staysDismissed);
  });

  it("keeps a stored change, and the concerns as they were, when the diagnosis cannot be read afterwards", async () => {
    const { h, setDiagnosis } = host();
    setDiagnosis([finding("long_run", "2027-01-05")]);
    await state().loadMonth(2027, 1);
    h.answers.diagnose_current = () => {
      throw "読めません";
    };
    await state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    expect(state().dutyOf(1, early.date)).toEqual({ kind: "rest" });
    expect(state().concerns).toHaveLength(1);
    // What is kept is no longer the month's: its count is told as not read, never as before.
    expect(concernLines(state(), "2027-1")).toEqual(failedLoad("読めません"));
    expect(state().notice).toBe("same");
    expect(await state().undo(2027, 1)).toBe("ok");
  });

  it("writes own times, and a rest that clears the must-rest override", async () => {
    const { db } = host();
    await state().loadMonth(2027, 1);
    await state().changeDuty(2027, 1, 4, "2027-01-07", { kind: "custom", from: "22:00", to: "翌2:00", breakMin: 60 }, true);
    expect(db.get(cellKey(4, "2027-01-07"))).toMatchObject({ kind: "custom", fromMin: 1320, toMin: 1560, breakMin: 60, overMustRest: true, patternId: null });
    await state().changeDuty(2027, 1, 4, "2027-01-07", { kind: "rest" }, true);
    expect(db.get(cellKey(4, "2027-01-07"))).toMatchObject({ kind: "rest", fromMin: null, overMustRest: false });
  });
});

describe("loading and making the month", () => {
  it("empties the undo stack when the month is made and answers the lines of its concerns", async () => {
    const { setDiagnosis } = host({
      make_shift: () => ({ before: [], after: [finding("long_run", "2027-01-05"), finding("long_run", "2027-01-06")], filled: 40, total: 44, elapsedMs: 3 }),
      legal_report: () => ({ findings: [finding("legal_daily_over", "2027-01-05")], month: [], avgDetail: [], flexSkipped: false, no36: false }),
    });
    setDiagnosis([]);
    await state().loadMonth(2027, 1);
    await state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    state().dismissConcerns();
    expect(await state().make(2027, 1)).toEqual({ concerns: 2, filled: 40, total: 44 });
    expect(state().undoStack).toHaveLength(0);
    expect(state().dismissed).toBe(false);
    expect(state().making).toBe(false);
    expect(state().concerns).toHaveLength(2);
  });

  // Changes asked while the month waits for those on their way are made on the month shown: they are
  // written before it is made. One asked while it is made is held, and refused once the month has
  // been made anew: it never reaches the month made.
  it.each([
    ["make", "make_shift"],
    ["carry", "carry_last_month"],
  ] as const)("%s waits for the changes on their way, and takes none while it runs", async (run, command) => {
    const making = deferred<unknown>();
    const { h } = host({ [command]: () => making.promise });
    await state().loadMonth(2027, 1);
    const held = deferred<unknown>();
    const plain = h.answers.set_assignment;
    h.answers.set_assignment = (a) => held.promise.then(() => plain(a));
    const change = state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    const made = state()[run](2027, 1);
    const meanwhile = state().changeDuty(2027, 1, 2, early.date, { kind: "rest" });
    try {
      await Promise.resolve();
      expect(h.names()).not.toContain(command);
    } finally {
      // The table's writes take turns across tests: none is left waiting.
      held.resolve(null);
    }
    await Promise.all([change, meanwhile]);
    await vi.waitFor(() => expect(h.names()).toContain(command));
    const whileMade = state().changeDuty(2027, 1, 3, early.date, { kind: "rest" }).then(() => "taken", (e: Error) => e.message);
    await Promise.resolve();
    making.resolve({ before: [], after: [], filled: 0, total: 0, elapsedMs: 1 });
    await made;
    expect(await whileMade).toBe(T.change.replacing);
    const names = h.names();
    expect(names.indexOf(command)).toBeGreaterThan(names.lastIndexOf("set_assignment"));
    expect(names.filter((n) => n === "set_assignment")).toHaveLength(2);
  });

  it("tells a month's shifts as failed when they cannot be read, and a month made but not read back too", async () => {
    const { h } = host({ make_shift: () => ({ before: [], after: [], filled: 1, total: 1, elapsedMs: 1 }) });
    await state().loadMonth(2027, 1);
    expect(state().status).toEqual({ kind: "loaded", data: "2027-1" });
    h.answers.list_assignments = () => Promise.reject("読めません");
    await state().loadMonth(2027, 2);
    expect(state().status).toEqual({ kind: "failed", error: "読めません" });
    expect(state().cells.size).toBe(0);
    await state().loadMonth(2027, 1).catch(() => undefined);
    await expect(state().make(2027, 1)).rejects.toBe("読めません");
    expect(state().status).toEqual({ kind: "failed", error: "読めません" });
  });

  it("asks for no diagnosis or report for an empty month", async () => {
    const { h } = host({ list_assignments: () => [] });
    await state().loadMonth(2027, 2);
    expect(h.names()).toEqual(["list_assignments"]);
    expect(state().legal).toBeNull();
    expect(state().concerns).toEqual([]);
  });

  it("keeps the shifts of deleted patterns as own times when the month cannot be read again", async () => {
    const { h } = host();
    await state().loadMonth(2027, 1);
    h.answers.list_assignments = () => {
      throw "読めません";
    };
    const gone: ShiftPattern = { id: 3, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 };
    expect(await monthPatternsVanished([gone])).toBe("読めません");
    expect(state().dutyOf(1, early.date)).toEqual({ kind: "custom", from: "9:00", to: "17:00", breakMin: 45 });
  });

  it("hears from the month store that a pattern was deleted: the shifts are read again, or kept as own times with the error", async () => {
    const gone: ShiftPattern = { id: 3, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 };
    const { h, db } = host({
      list_patterns: () => [],
      list_calendar: () => [],
      list_wishes: () => [],
      build_plan_input: () => ({ days: [], needs: [] }),
    });
    await state().loadMonth(2027, 1);
    monthStore.setState({ patterns: [gone], shopStatus: loaded(SHOP_KEY) });
    const mended: Assignment = { ...early, kind: "custom", patternId: null, fromMin: 540, toMin: 1020, breakMin: 45 };
    db.set(cellKey(early.staffId, early.date), mended);
    await monthStore.getState().reloadPatterns();
    // The month's days are read again first, since what was needed of the pattern went with it.
    expect(h.names().slice(-5)).toEqual(["list_patterns", "list_calendar", "list_wishes", "build_plan_input", "list_assignments"]);
    expect(state().cells.get(cellKey(early.staffId, early.date))).toEqual(mended);
    expect(monthStore.getState().error).toBeNull();

    db.set(cellKey(early.staffId, early.date), early);
    await state().loadMonth(2027, 1);
    monthStore.setState({ patterns: [gone], shopStatus: loaded(SHOP_KEY) });
    h.answers.list_assignments = () => {
      throw "読めません";
    };
    await monthStore.getState().reloadPatterns();
    expect(state().dutyOf(1, early.date)).toEqual({ kind: "custom", from: "9:00", to: "17:00", breakMin: 45 });
    expect(monthStore.getState().error).toBe("読めません");
  });
});

describe("concerns that cannot be read", () => {
  const legalLine = { findings: [finding("legal_daily_over", "2027-01-05")], month: [], avgDetail: [], flexSkipped: false, no36: false };
  const failing = (h: FakeHost, name: string) => {
    const answer = h.answers[name];
    h.answers[name] = () => Promise.reject("読めません");
    return () => (h.answers[name] = answer);
  };

  // Wherever the month's concerns are read, a part that fails leaves them not known: the toolbar and
  // the save count no lines of them, and reading them again (once the store answers) brings them back.
  const change = () => state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
  it.each<[string, string, "as it is read" | "once read", () => Promise<unknown>]>([
    ["the diagnosis", "diagnose_current", "as it is read", () => state().loadMonth(2027, 1)],
    ["the labour-law report", "legal_report", "as it is read", () => state().loadMonth(2027, 1)],
    ["the diagnosis after a change", "diagnose_current", "once read", change],
    ["the labour-law report after an undo", "legal_report", "once read", async () => (await change(), state().undo(2027, 1))],
    ["the labour-law report after a make", "legal_report", "once read", async () => expect(await state().make(2027, 1)).toEqual({ concerns: null, filled: 1, total: 1 })],
  ])("%s failing is told as not read, and read again", async (_, command, when, run) => {
    const { h, setDiagnosis } = host({
      make_shift: () => ({ before: [], after: [finding("long_run", "2027-01-06")], filled: 1, total: 1, elapsedMs: 1 }),
      legal_report: () => legalLine,
    });
    setDiagnosis([finding("long_run", "2027-01-06")]);
    if (when === "once read") {
      await state().loadMonth(2027, 1);
      expect(concernLines(state(), "2027-1")).toEqual(loaded(2));
    }
    const back = failing(h, command);
    await run();
    expect(state().status).toEqual(loaded("2027-1"));
    expect(concernLines(state(), "2027-1")).toEqual(failedLoad("読めません"));
    back();
    await state().refreshConcerns(2027, 1);
    expect(concernLines(state(), "2027-1")).toEqual(loaded(2));
  });

  it("are not known while the month's shifts failed, and come back with them", async () => {
    const { h, setDiagnosis } = host();
    setDiagnosis([finding("long_run", "2027-01-06")]);
    const back = failing(h, "list_assignments");
    await state().loadMonth(2027, 1);
    expect(concernLines(state(), "2027-1")).toEqual(failedLoad("読めません"));
    // Concerns are read only of shifts that were read.
    await state().refreshConcerns(2027, 1);
    expect(concernLines(state(), "2027-1").kind).toBe("failed");
    back();
    await state().loadMonth(2027, 1);
    expect(concernLines(state(), "2027-1")).toEqual(loaded(1));
  });
});

describe("undo after a pattern is deleted", () => {
  const early3: ShiftPattern = { id: 3, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 };
  const late: Assignment = { staffId: 2, date: early.date, kind: "pattern", patternId: 4, fromMin: null, toMin: null, breakMin: null };
  const notFound = "指定された相手が見つかりませんでした。画面を開き直してから、もう一度お試しください。";

  // The edits name pattern 3 (早番) in their undo steps: as the cell's former shift, and for a hand-over
  // also as what the other member's cell now holds.
  const edits: [string, CellChange[]][] = [
    ["a plain edit", [{ staffId: 1, date: early.date, duty: { kind: "rest" } }]],
    [
      "a hand-over",
      [
        { staffId: 1, date: early.date, duty: { kind: "rest" } },
        { staffId: 2, date: early.date, duty: { kind: "pattern", patternId: 3 } },
      ],
    ],
  ];

  it.each(edits)("leaves nothing stuck to undo after %s, and the table equals the store", async (_, changes) => {
    const { h, db } = host({ list_patterns: () => [] });
    db.set(cellKey(late.staffId, late.date), late);
    await state().loadMonth(2027, 1);
    await state().changeMany(2027, 1, changes);
    expect(state().canUndo()).toBe(true);

    // The store turns the deleted pattern's shifts into own times and refuses it from now on.
    for (const [key, a] of db) {
      if (a.patternId === 3) db.set(key, { ...a, kind: "custom", patternId: null, fromMin: 540, toMin: 1020, breakMin: 45 });
    }
    const plain = h.answers.set_assignment;
    h.answers.set_assignment = (a) => {
      if ((a.assignment as Assignment).patternId === 3) throw notFound;
      return plain(a);
    };
    monthStore.setState({ patterns: [early3], shopStatus: loaded(SHOP_KEY) });
    await monthStore.getState().reloadPatterns();

    expect(await state().undo(2027, 1)).toBe("none");
    const byKey = (list: Assignment[]) => [...list].sort((a, b) => cellKey(a.staffId, a.date).localeCompare(cellKey(b.staffId, b.date)));
    expect(byKey(state().assignments)).toEqual(byKey([...db.values()]));
    expect(byKey([...state().cells.values()])).toEqual(byKey([...db.values()]));
    expect(monthStore.getState().error).toBeNull();
  });

  it("empties the undo stack too when the month cannot be read again", async () => {
    const { h } = host({ list_patterns: () => [] });
    await state().loadMonth(2027, 1);
    await state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    h.answers.list_assignments = () => {
      throw "読めません";
    };
    monthStore.setState({ patterns: [early3], shopStatus: loaded(SHOP_KEY) });
    await monthStore.getState().reloadPatterns();
    expect(state().canUndo()).toBe(false);
    expect(monthStore.getState().error).toBe("読めません");
  });
});

describe("changes whose answer comes late", () => {
  const late: Assignment = { staffId: 2, date: "2027-02-03", kind: "rest", patternId: null, fromMin: null, toMin: null, breakMin: null };
  const flush = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };

  // A change of January on its way while the user moves to February, which holds one rest day of
  // its own: whatever its answer, February's table, undo and notice stay February's, and January's
  // change is told with its month.
  it.each<[string, (answer: ReturnType<typeof deferred<unknown>>) => void, string | null, string | null]>([
    ["stored", (a) => a.resolve(null), "changed:2027-1", null],
    ["refused", (a) => a.reject("書けません"), null, null],
  ])("%s after the month was left: told with its month, and the month on screen left as it was read", async (_, answer, notice, error) => {
    const { h, db } = host();
    db.set(cellKey(late.staffId, late.date), late);
    await state().loadMonth(2027, 1);
    const held = deferred<unknown>();
    h.answers.set_assignment = () => held.promise;
    const change = state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    expect(state().pending).toEqual([cellKey(1, early.date)]);
    await state().loadMonth(2027, 2);
    const february = state().assignments;
    answer(held);
    const outcome = await change.then(
      () => "stored",
      (e: unknown) => e,
    );
    expect(outcome).toBe(notice === null ? "書けません" : "stored");
    expect(state().assignments).toEqual(february);
    expect(state().cells.has(cellKey(1, early.date))).toBe(false);
    expect(state().undoStack).toEqual([]);
    expect(state().pending).toEqual([]);
    expect(state().notice).toBe(notice);
    expect(monthStore.getState().error).toBe(error);
    // Nothing of January was read while February is on screen.
    expect(h.calls.filter(([n, a]) => n !== "set_assignment" && a.month === 1).map(([n]) => n)).toEqual(["list_assignments", "diagnose_current", "legal_report"]);
  });

  // Moving to another month and back leaves nothing to undo, also of a change answered after the
  // return: the month shown was read anew, with an undo stack of its own.
  it.each([
    ["answered after the month was left and opened again: stored and shown, but on no undo stack", true, 0],
    ["answered with its month still shown: on the undo stack", false, 1],
  ])("a change %s", async (_, away, undoable) => {
    const { h, db } = host();
    await state().loadMonth(2027, 1);
    const held = deferred<unknown>();
    const plain = h.answers.set_assignment;
    h.answers.set_assignment = (a) => held.promise.then(() => plain(a));
    const change = state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    if (away) {
      await state().loadMonth(2027, 2);
      await state().loadMonth(2027, 1);
    }
    held.resolve(null);
    await change;
    expect(db.get(cellKey(1, early.date))?.kind).toBe("rest");
    expect(state().dutyOf(1, early.date)).toEqual({ kind: "rest" });
    expect(state().undoStack).toHaveLength(undoable);
  });

  it("names the month left where a change of it cannot be taken back whole", async () => {
    const { h } = host();
    await state().loadMonth(2027, 1);
    const first = deferred<unknown>();
    let writes = 0;
    h.answers.set_assignment = () => (++writes === 1 ? first.promise : Promise.reject("書けません"));
    h.answers.clear_assignment = () => Promise.reject("消せません");
    const change = state().changeMany(2027, 1, [
      { staffId: 2, date: "2027-01-06", duty: { kind: "rest" } },
      { staffId: 3, date: "2027-01-06", duty: { kind: "rest" } },
    ]);
    await state().loadMonth(2027, 2);
    first.resolve(null);
    await expect(change).rejects.toBe("書けません");
    expect(monthStore.getState().error).toBe(T.change.rollbackFailedIn(2027, 1) + "（消せません）");
    expect(state()).toMatchObject({ year: 2027, month: 2 });
  });

  it("writes one change at a time: an undo asked while a change is on its way takes back that change", async () => {
    const { h, db } = host();
    await state().loadMonth(2027, 1);
    await state().changeDuty(2027, 1, 3, "2027-01-08", { kind: "rest" });
    const held = deferred<unknown>();
    const plain = h.answers.set_assignment;
    h.answers.set_assignment = (a) => held.promise.then(() => plain(a));
    const change = state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    const undo = state().undo(2027, 1);
    await flush();
    // The undo waits for the change before it: nothing of it is sent yet.
    expect(h.names().filter((n) => n === "clear_assignment" || n === "set_assignment")).toHaveLength(2);
    held.resolve(null);
    h.answers.set_assignment = plain;
    await change;
    expect(await undo).toBe("ok");
    expect(db.get(cellKey(1, early.date))).toEqual(early);
    expect(db.get(cellKey(3, "2027-01-08"))?.kind).toBe("rest");
    expect(state().dutyOf(1, early.date)).toEqual({ kind: "pattern", patternId: 3 });
    expect(state().undoStack).toHaveLength(1);
  });

  it("tells an undo whose answer comes after the month was left with that month", async () => {
    const { h } = host();
    await state().loadMonth(2027, 1);
    await state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    const held = deferred<unknown>();
    h.answers.set_assignment = () => held.promise;
    const undo = state().undo(2027, 1);
    await flush();
    await state().loadMonth(2027, 2);
    held.resolve(null);
    expect(await undo).toBe("ok");
    expect(state().notice).toBe("undone:2027-1");
    expect(state().cells.has(cellKey(1, early.date))).toBe(false);
  });
});

describe("an undo refused part of the way", () => {
  // Two changes: 佐藤's shift to rest, then 鈴木's shift handed to 高橋 on the 6th. The undo of the
  // second writes 高橋's cell back first; its second write, 鈴木's, is refused.
  it("keeps undoable what it did not undo, and the changes below it; the table shows what is stored", async () => {
    const { h, db } = host();
    const suzuki: Assignment = { staffId: 2, date: "2027-01-06", kind: "pattern", patternId: 3, fromMin: null, toMin: null, breakMin: null };
    db.set(cellKey(2, suzuki.date), suzuki);
    await state().loadMonth(2027, 1);
    await state().changeDuty(2027, 1, 1, early.date, { kind: "rest" });
    await state().changeMany(2027, 1, [
      { staffId: 2, date: suzuki.date, duty: { kind: "rest" } },
      { staffId: 3, date: suzuki.date, duty: { kind: "pattern", patternId: 3 } },
    ]);
    const plain = h.answers.set_assignment;
    h.answers.set_assignment = () => Promise.reject("書けません");
    await expect(state().undo(2027, 1)).rejects.toBe("書けません");
    // Told above the table with what it did not write back, until a later write stores that.
    const told = { month: "2027-1", where: T.change.undoOf(2027, 1), told: T.change.undoUnfinished, reason: "書けません", cells: [cellKey(2, suzuki.date)] };
    expect(state().refusals).toEqual([{ ...told, id: expect.any(Number) }]);
    const byKey = (list: Assignment[]) => [...list].sort((a, b) => cellKey(a.staffId, a.date).localeCompare(cellKey(b.staffId, b.date)));
    expect(byKey(state().assignments)).toEqual(byKey([...db.values()]));
    expect(state().dutyOf(3, suzuki.date)).toBeNull();
    expect(state().undoStack.map((e) => e.map((s) => s.staffId))).toEqual([[1], [2]]);

    h.answers.set_assignment = plain;
    expect(await state().undo(2027, 1)).toBe("ok");
    expect(db.get(cellKey(2, suzuki.date))).toEqual(suzuki);
    expect(state().refusals).toEqual([]);
    expect(await state().undo(2027, 1)).toBe("ok");
    expect(db.get(cellKey(1, early.date))).toEqual(early);
    expect(byKey(state().assignments)).toEqual(byKey([...db.values()]));
    expect(state().canUndo()).toBe(false);
  });
});
