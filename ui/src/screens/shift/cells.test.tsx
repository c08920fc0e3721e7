import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import type { DayWish, ShiftPattern } from "../../frame/records";
import { dutyOfAssignment, type Duty } from "../../stores/cellDuty";
import { monthStore } from "../../stores/monthStore";
import { staffStore } from "../../stores/staffStore";
import { installFakeHost } from "../../testing/testBridge";
import { candidateNote, candidateSelectable, CellPopover, readOwnTimes } from "./CellPopover";
import { breakLines } from "./DayStaffingDialog";
import { cellLook, rowSummary } from "./duty";
import type { DayStaffing, ReplacementCandidate } from "./monthRecords";
import { roleCell } from "./StaffingRows";
import { wishMark } from "./WishesDialog";

const patterns: ShiftPattern[] = [
  { id: 3, name: "早番", startMin: 540, endMin: 1020, breakMin: 60, sortOrder: 1 },
  { id: 4, name: "遅番", startMin: 780, endMin: 1260, breakMin: 60, sortOrder: 2 },
];
const wish = (kind: DayWish["kind"], fromMin: number | null = null, toMin: number | null = null): DayWish => ({
  staffId: 1,
  date: "2027-01-05",
  kind,
  fromMin,
  toMin,
});

describe("what a cell shows", () => {
  it.each<[boolean, Duty | null, DayWish | undefined, string, string, string]>([
    [false, { kind: "pattern", patternId: 3 }, undefined, "closed", "-", ""],
    [true, { kind: "rest" }, wish("must_rest"), "rest", "休", ""],
    [true, { kind: "custom", from: "22:00", to: "翌2:00", breakMin: 0 }, undefined, "custom", "★", "22:00〜翌2:00"],
    [true, { kind: "pattern", patternId: 3 }, undefined, "p3", "早", "早番 9:00〜17:00"],
    [true, { kind: "pattern", patternId: 4 }, undefined, "p1", "遅", "遅番 13:00〜21:00"],
    [true, { kind: "pattern", patternId: 5 }, undefined, "p2", "？", ""],
    [true, null, wish("must_rest"), "mustRest", "休", "必ず休み"],
    [true, null, wish("prefer_rest"), "preferRest", "休", "できれば休み"],
    [true, null, wish("time", 1020, 1320), "timeWish", "時", "時間の希望 17:00〜22:00"],
    [true, null, undefined, "undecided", "", ""],
  ])("open %s, duty %j, wish %j", (open, duty, w, style, text, tip) => {
    expect(cellLook(open, duty, w, patterns)).toEqual({ style, text, tip });
  });

  it("counts days, rounded hours and the longest run of working days", () => {
    const work: Duty = { kind: "pattern", patternId: 3 };
    const own: Duty = { kind: "custom", from: "9:00", to: "12:30", breakMin: 0 };
    const gone: Duty = { kind: "pattern", patternId: 99 };
    const run = [work, work, { kind: "rest" } as Duty, own, work, work, work, work, work, gone, null];
    expect(rowSummary(run, patterns)).toEqual({ days: 9, hours: Math.round(7 * 7 + 3.5), longestRun: 7 });
  });

  it("reads a custom assignment without break as a break of 0", () => {
    expect(dutyOfAssignment({ staffId: 1, date: "2027-01-05", kind: "custom", patternId: null, fromMin: 1320, toMin: 1560, breakMin: null })).toEqual({
      kind: "custom",
      from: "22:00",
      to: "翌2:00",
      breakMin: 0,
    });
  });

  it.each([
    [undefined, "・"],
    [wish("must_rest"), "▓"],
    [wish("prefer_rest"), "░"],
    [wish("time", 1020, 1320), "17"],
    [wish("time", 570, 780), "9:30"],
    [wish("time", 1500, 1740), "翌1"],
  ])("a wish cell shows %j as %s", (w, text) => expect(wishMark(w)).toBe(text));
});

describe("own times", () => {
  it.each([
    ["22:00", "翌2:00", [1320, 1560]],
    ["22:00", "2:00", T.check.endBeforeStart],
    ["9時", "18:00", T.check.timeShape],
    ["9:00", "9:00", T.check.endBeforeStart],
    ["48:00", "49:00", T.check.timeShape],
  ])("%s to %s", (from, to, answer) => expect(readOwnTimes(from, to)).toEqual(answer));
});

describe("replacement candidates", () => {
  const base: ReplacementCandidate = {
    staffId: 2,
    available: true,
    canRole: true,
    timeOk: true,
    now: "none",
    nowPatternId: null,
    wish: null,
    runIfPlaced: 1,
    maxConsecutive: 6,
  };
  it.each<[Partial<ReplacementCandidate>, string, boolean, boolean]>([
    [{ available: false, canRole: false }, T.replace.note.unavailable, true, false],
    [{ canRole: false }, T.replace.note.noRole, true, false],
    [{ timeOk: false }, T.replace.note.badTime, true, false],
    [{ wish: "must_rest" }, T.replace.note.mustRest, true, false],
    [{ now: "working", nowPatternId: 4, wish: "prefer_rest" }, "この日は遅番に入っています", false, true],
    [{ wish: "prefer_rest" }, T.replace.note.preferRest, false, true],
    [{ runIfPlaced: 7 }, "7日続けて出勤になります", false, true],
    [{ now: "rest" }, T.replace.note.rest, false, true],
    [{}, T.replace.note.free, false, true],
  ])("%j", (over, text, warn, selectable) => {
    const c = { ...base, ...over };
    expect(candidateNote(c, (id) => patterns.find((p) => p.id === id)?.name ?? "")).toEqual({ text, warn });
    expect(candidateSelectable(c)).toBe(selectable);
  });
});

describe("staffing breakdown", () => {
  const day = (timed: boolean, roles: [number, number][][]): DayStaffing => ({
    day: 0,
    date: "2027-01-05",
    timed,
    need: 2,
    assigned: 2,
    missing: 0,
    openingHours: null,
    profileName: null,
    rows: roles.map((r) => ({
      startMin: 540,
      endMin: 600,
      patternId: null,
      need: 2,
      have: 2,
      missing: 0,
      roles: r.map(([have, need]) => ({ roleId: 7, have, need, staffIds: [] })),
    })),
  });
  it.each<[DayStaffing, { have: string; need: string; short: boolean }]>([
    [day(true, [[[1, 2]], [[2, 2]]]), { have: "1〜2", need: "2", short: true }],
    [day(true, [[[2, 2]], [[2, 2]]]), { have: "2", need: "2", short: false }],
    [day(true, [[]]), { have: "0", need: "0", short: false }],
    [day(false, [[[1, 1]], [[1, 2]]]), { have: "2", need: "3", short: true }],
  ])("role cell %#", (d, cell) => expect(roleCell(d, 7)).toEqual(cell));

  it("places breaks as the staffing table does and leaves out shifts without one", () => {
    const rows = [
      { staffId: 1, date: "2027-01-05", kind: "custom" as const, patternId: null, fromMin: 540, toMin: 1080, breakMin: 60 },
      { staffId: 2, date: "2027-01-05", kind: "custom" as const, patternId: null, fromMin: 540, toMin: 780, breakMin: null },
      { staffId: 3, date: "2027-01-05", kind: "pattern" as const, patternId: 4, fromMin: null, toMin: null },
      { staffId: 4, date: "2027-01-05", kind: "pattern" as const, patternId: 3, fromMin: null, toMin: null },
      { staffId: 5, date: "2027-01-06", kind: "custom" as const, patternId: null, fromMin: 540, toMin: 1080, breakMin: 60 },
    ];
    const rules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [{ patternId: 4, breakStartMin: 1020 }] };
    expect(breakLines("2027-01-05", rows, patterns, rules)).toEqual([
      { staffId: 1, from: 780, to: 840 },
      { staffId: 3, from: 1020, to: 1080 },
      { staffId: 4, from: 750, to: 810 },
    ]);
  });
});

describe("the cell popover", () => {
  const month0 = monthStore.getState();
  beforeEach(() => {
    installFakeHost({ day_summary: () => [3, 4] });
    monthStore.setState({ year: 2027, month: 1, patterns, wishes: [wish("must_rest")] });
    staffStore.setState({ staff: [{ id: 1, name: "佐藤", status: "active", roleIds: [] }] as never });
  });
  afterEach(() => {
    cleanup();
    monthStore.setState(month0, true);
    delete window.__harvoBridge;
  });

  async function open(duty: Duty | null) {
    const onPick = vi.fn();
    render(
      <CellPopover
        target={{ staffId: 1, staffName: "佐藤", dayIndex: 4, duty, x: 10, y: 10 }}
        onPick={onPick}
        onReplace={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    await act(async () => undefined);
    return onPick;
  }

  it("asks before working against a firm rest wish, and never before a rest", async () => {
    const onPick = await open(null);
    expect(screen.getByText(T.popover.daySummary(3, 4))).toBeTruthy();
    expect(screen.queryByText(T.popover.replace)).toBeNull();
    fireEvent.click(screen.getByText(T.popover.makeRest));
    expect(onPick).toHaveBeenLastCalledWith({ kind: "rest" }, false);
    fireEvent.click(screen.getByText("早番"));
    expect(screen.getByText(T.change.stillWork)).toBeTruthy();
    fireEvent.click(screen.getByText(T.change.stillWorkGo));
    expect(onPick).toHaveBeenLastCalledWith({ kind: "pattern", patternId: 3 }, true);
  });

  it("keeps the pattern's break for own times and goes back to the first mode on Escape", async () => {
    monthStore.setState({ wishes: [] });
    const onPick = await open({ kind: "pattern", patternId: 3 });
    expect(screen.getByText(T.popover.replace)).toBeTruthy();
    fireEvent.click(screen.getByText(T.popover.ownTime));
    expect((screen.getByLabelText(T.cell.fromLabel) as HTMLInputElement).value).toBe("9:00");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByLabelText(T.cell.fromLabel)).toBeNull();
    fireEvent.click(screen.getByText(T.popover.ownTime));
    fireEvent.change(screen.getByLabelText(T.cell.toLabel), { target: { value: "8:00" } });
    fireEvent.click(screen.getByText(T.popover.applyTime));
    expect(screen.getByRole("alert").textContent).toBe(T.check.endBeforeStart);
    fireEvent.change(screen.getByLabelText(T.cell.toLabel), { target: { value: "18:00" } });
    fireEvent.click(screen.getByText(T.popover.applyTime));
    expect(onPick).toHaveBeenLastCalledWith({ kind: "custom", from: "9:00", to: "18:00", breakMin: 60 }, false);
  });
});
