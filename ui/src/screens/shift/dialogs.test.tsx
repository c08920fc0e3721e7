import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { staffStore } from "../../stores/staffStore";
import { deferred, installFakeHost, markLoaded, storesAsStarted } from "../../testing/testBridge";
import type { ReactNode } from "react";
import { dateWithWeekday, dayLabel } from "../../frame/time";
import { CarryDialog } from "./CarryDialog";
import { CellPopover } from "./CellPopover";
import { ConcernsPanel } from "./ConcernsPanel";
import { DayStaffingDialog } from "./DayStaffingDialog";
import { DoneView, MakeDialog, MIN_WORKING_MS, WorkingView } from "./MakeDialog";
import { ShiftCopiesDialog } from "./ShiftCopiesDialog";
import { staffingTexts } from "./staffingTexts";
import { WishesDialog } from "./WishesDialog";
import { pressOnceSeen, seenOnce } from "../../testing/testQuestion";


function finding(kind: string, over: Record<string, unknown> = {}) {
  return { kind, severity: "notice", date: null, day: null, staffId: null, roleId: null, patternId: null, groupId: null, fromMin: null, toMin: null, otherStaffId: null, count: 1, count2: 2, months: null, ...over };
}

const flush = () => act(async () => undefined);

beforeEach(() => {
  monthStore.setState({ year: 2027, month: 1 });
  staffStore.setState({ staff: [{ id: 1, name: "佐藤", status: "active", roleIds: [] }, { id: 2, name: "鈴木", status: "leave", roleIds: [] }] as never });
  markLoaded();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  storesAsStarted();
  delete window.__harvoBridge;
});

describe("the make dialog", () => {
  it("lists four groups of the pre-check and counts the rest", async () => {
    const before = [
      finding("no_weekday", { staffId: 1 }),
      ...["2027-01-02", "2027-01-03"].map((date) => finding("short_staff", { date, roleId: 1, patternId: 1 })),
      ...[1, 2, 3, 4, 5, 6].map((g) => finding("coverage_no_one", { groupId: g })),
    ];
    installFakeHost({ diagnose_before: () => before });
    render(<MakeDialog onClose={vi.fn()} onShowConcerns={vi.fn()} />);
    await flush();
    expect(screen.getByText(T.make.confirmRange(2027, 1, 31))).toBeTruthy();
    expect(screen.getByText("・" + T.make.knownStaff(1))).toBeTruthy();
    expect(screen.getAllByRole("listitem").filter((li) => li.closest("ul")?.previousSibling?.textContent === T.make.beforeTitle)).toHaveLength(4);
    expect(screen.getByText(T.make.beforeMore(4))).toBeTruthy();
    expect(screen.getByText("ほかにも 4件 あります。作ったあと「気になるところ」でまとめて見られます。")).toBeTruthy();
  });

  it("shows the working view at least 450 ms, ignores Escape meanwhile, then reports a clean month", async () => {
    const made = deferred<unknown>();
    installFakeHost({
      diagnose_before: () => [],
      make_shift: () => made.promise,
      list_assignments: () => [],
    });
    const onClose = vi.fn();
    render(<MakeDialog onClose={onClose} onShowConcerns={vi.fn()} />);
    await flush();
    await seenOnce(screen.getByRole("button", { name: T.make.go }));
    const started = Date.now();
    fireEvent.click(screen.getByRole("button", { name: T.make.go }));
    // Shown once the month is being made, past the moment of deciding whether to ask first.
    expect(await screen.findByText(T.make.working)).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    made.resolve({ before: [], after: [], filled: 0, total: 0, elapsedMs: 1 });
    await screen.findByText(T.make.doneClean, {}, { timeout: 10000 });
    expect(Date.now() - started).toBeGreaterThanOrEqual(MIN_WORKING_MS - 20);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([T.make.close]);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
  });

  it("tells a made month whose concerns could not be read as such, and offers to look at them", async () => {
    const row = { staffId: 1, date: "2027-01-05", kind: "pattern", patternId: 1, fromMin: null, toMin: null };
    installFakeHost({
      diagnose_before: () => [],
      make_shift: () => ({ before: [], after: [], filled: 1, total: 1, elapsedMs: 1 }),
      list_assignments: () => [row],
      legal_report: () => Promise.reject("読めません"),
    });
    const onShowConcerns = vi.fn();
    render(<MakeDialog onClose={vi.fn()} onShowConcerns={onShowConcerns} />);
    await flush();
    await pressOnceSeen(screen.getByRole("button", { name: T.make.go }));
    await screen.findByText(T.concerns.unread, {}, { timeout: 10000 });
    expect(screen.queryByText(T.make.doneClean)).toBeNull();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([T.make.later, T.make.seeConcerns]);
    await pressOnceSeen(screen.getByRole("button", { name: T.make.seeConcerns }));
    expect(onShowConcerns).toHaveBeenCalledOnce();
  });

  it("shows the refusal of the planner as it was written", async () => {
    installFakeHost({ diagnose_before: () => [], make_shift: () => Promise.reject("まず、スタッフを追加してください") });
    render(<MakeDialog onClose={vi.fn()} onShowConcerns={vi.fn()} />);
    await flush();
    await pressOnceSeen(screen.getByRole("button", { name: T.make.go }));
    expect((await screen.findByRole("alert", {}, { timeout: 10000 })).textContent).toBe("まず、スタッフを追加してください");
    expect(screen.getByText(T.make.failedTitle)).toBeTruthy();
  });
});

describe("the carry dialog", () => {
  it("offers nothing to make when last month has no shifts", async () => {
    installFakeHost({ carry_preview: () => ({ fromYear: 2026, fromMonth: 12, lastCount: 0, draftCount: 0 }) });
    render(<CarryDialog onClose={vi.fn()} onShowConcerns={vi.fn()} />);
    await flush();
    expect(screen.getByText(T.carry.noLastMonth(12))).toBeTruthy();
    expect(screen.queryByRole("button", { name: T.carry.go })).toBeNull();
  });
});

describe("the concerns panel", () => {
  it("moves to the first active member's cell for a finding without a person, and offers nothing for a dateless one", async () => {
    installFakeHost({});
    shiftTableStore.setState({
      concerns: [finding("short_staff", { date: "2027-01-03", day: 2, roleId: 1, patternId: 1 }), finding("days_gap", { staffId: 1 })] as never,
      legal: { findings: [], month: [], avgDetail: [], flexSkipped: true, no36: false },
    });
    const onClose = vi.fn();
    render(<ConcernsPanel onClose={onClose} />);
    expect(screen.getByText(T.concerns.title(2))).toBeTruthy();
    expect(screen.getAllByRole("button", { name: T.concerns.goThere })).toHaveLength(1);
    expect(screen.getByText(T.legal.none)).toBeTruthy();
    await pressOnceSeen(screen.getByRole("button", { name: T.concerns.goThere }));
    expect(shiftTableStore.getState().highlight).toEqual({ staffId: 1, dayIndex: 2 });
    expect(onClose).toHaveBeenCalled();
  });

  it("tells concerns that failed with a retry, never as none, and reads them again", async () => {
    const row = { staffId: 1, date: "2027-01-05", kind: "pattern" as const, patternId: 1, fromMin: null, toMin: null };
    let fails = true;
    installFakeHost({
      diagnose_current: () => (fails ? Promise.reject("読めません") : [finding("days_gap", { staffId: 1 })]),
      legal_report: () => ({ findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false }),
    });
    shiftTableStore.setState({ assignments: [row], cells: new Map([["1#2027-01-05", row]]), concerns: [], legal: null });
    await act(() => shiftTableStore.getState().refreshConcerns(2027, 1));
    render(<ConcernsPanel onClose={vi.fn()} />);
    expect(screen.getByRole("dialog", { name: T.toolbar.concerns })).toBeTruthy();
    expect(screen.getByText("読めません")).toBeTruthy();
    expect(screen.queryByText(T.concerns.none)).toBeNull();
    expect(screen.queryByRole("button", { name: T.concerns.dismissAll })).toBeNull();
    fails = false;
    await pressOnceSeen(screen.getByRole("button", { name: T.loadFailed.retry }));
    await flush();
    expect(screen.getByRole("dialog", { name: T.concerns.title(1) })).toBeTruthy();
    expect(screen.getByRole("button", { name: T.concerns.dismissAll })).toBeTruthy();
  });

  it("shows only the none text without any line, whatever the report's notes", () => {
    installFakeHost({});
    shiftTableStore.setState({ concerns: [], legal: { findings: [], month: [], avgDetail: [], flexSkipped: true, no36: true } });
    render(<ConcernsPanel onClose={vi.fn()} />);
    expect(screen.getByText(T.concerns.none)).toBeTruthy();
    expect(screen.queryByText(T.legal.heading)).toBeNull();
  });
});

describe("the wishes dialog", () => {
  it("cycles a rest wish in three clicks and takes a night time wish in time mode", async () => {
    const h = installFakeHost({ set_wish: () => null, clear_wish: () => null });
    monthStore.setState({ store: { name: "", openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 9, hasPin: false }, wishes: [] });
    const { container } = render(<WishesDialog onClose={vi.fn()} />);
    const cell = () => container.querySelector('[data-wish="1#4"]') as HTMLElement;
    expect(container.querySelector('[data-wish="2#4"]')).toBeNull();
    await seenOnce(cell());
    const shown: string[] = [];
    for (let i = 0; i < 3; i++) {
      fireEvent.click(cell());
      await flush();
      shown.push(cell().textContent!);
    }
    expect(shown).toEqual([T.wishes.preferMark, T.wishes.mustMark, T.wishes.noneMark]);
    expect(h.names()).toEqual(["set_wish", "set_wish", "clear_wish"]);

    fireEvent.click(screen.getByRole("button", { name: T.wishes.modeTime }));
    fireEvent.click(cell());
    fireEvent.change(screen.getByLabelText(T.cell.fromLabel), { target: { value: "22:00" } });
    fireEvent.change(screen.getByLabelText(T.cell.toLabel), { target: { value: "17:00" } });
    fireEvent.click(screen.getByRole("button", { name: T.wishes.apply }));
    expect(screen.getByRole("alert").textContent).toBe(T.check.endBeforeStart);
    expect(h.names()).toHaveLength(3);
    fireEvent.change(screen.getByLabelText(T.cell.fromLabel), { target: { value: "翌1:00" } });
    fireEvent.change(screen.getByLabelText(T.cell.toLabel), { target: { value: "翌5:00" } });
    fireEvent.click(screen.getByRole("button", { name: T.wishes.apply }));
    await flush();
    expect(h.calls.at(-1)).toEqual(["set_wish", { wish: { staffId: 1, date: "2027-01-05", kind: "time", fromMin: 1500, toMin: 1740 } }]);
    expect(cell().textContent).toBe("翌1");
  });
});

describe("the names of the shift screen's dialogs", () => {
  const day = { day: 4, date: "2027-01-05", timed: false, need: 0, assigned: 0, missing: 0, openingHours: null, profileName: null, rows: [] };
  const dialogs: [string, () => ReactNode, string][] = [
    ["the concerns panel", () => <ConcernsPanel onClose={vi.fn()} />, T.concerns.title(0)],
    ["the wishes dialog", () => <WishesDialog onClose={vi.fn()} />, T.wishes.title + "　" + T.format.yearMonth(2027, 1)],
    ["the copies dialog", () => <ShiftCopiesDialog onClose={vi.fn()} />, T.shiftBackup.title],
    ["a month being made", () => <WorkingView screen="make-dialog" title={T.make.working} hint={T.make.workingHint} />, T.make.working],
    ["a made month", () => <DoneView screen="make-dialog" title={T.make.doneTitle(1)} concerns={0} onClose={vi.fn()} onShowConcerns={vi.fn()} />, T.make.doneTitle(1)],
    [
      "the cell popover",
      () => <CellPopover target={{ staffId: 1, staffName: "佐藤", dayIndex: 4, duty: null, x: 10, y: 10 }} onPick={vi.fn()} onReplace={vi.fn()} onClose={vi.fn()} />,
      // The head's two parts, the member and the day, read as one.
      T.format.person("佐藤") + " " + dayLabel(2027, 1, 4),
    ],
    ["the staffing of a day", () => <DayStaffingDialog day={day} onClose={vi.fn()} />, staffingTexts.dialogTitle(dateWithWeekday(day.date))],
  ];

  it.each(dialogs)("names %s by its title", async (_, dialog, name) => {
    installFakeHost({ day_summary: () => [0, 0], list_shift_backups: () => [] });
    render(dialog());
    await flush();
    expect(screen.getByRole("dialog", { name })).toBeTruthy();
  });

  it("says which wish mode is pressed", async () => {
    installFakeHost({});
    render(<WishesDialog onClose={vi.fn()} />);
    await seenOnce(screen.getByRole("button", { name: T.wishes.modeTime }));
    const pressed = () => screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent);
    expect(pressed()).toEqual([T.wishes.modeRest]);
    expect(screen.getByRole("button", { name: T.wishes.modeTime, pressed: false })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: T.wishes.modeTime }));
    expect(pressed()).toEqual([T.wishes.modeTime]);
  });
});

describe("a dialog whose own load failed", () => {
  const pattern = { id: 7, name: "早番", startMin: 540, endMin: 1020, breakMin: 60, sortOrder: 1 };
  // Each dialog, the command it reads, and what it would say of an answer never read.
  it.each<[string, () => ReactNode, string, string[], string]>([
    [
      "the make dialog",
      () => <MakeDialog onClose={vi.fn()} onShowConcerns={vi.fn()} />,
      "diagnose_before",
      [T.make.knownStaff(1)],
      T.make.knownStaff(1),
    ],
    ["the carry dialog", () => <CarryDialog onClose={vi.fn()} onShowConcerns={vi.fn()} />, "carry_preview", [T.carry.go, T.carry.knownDraft(0)], T.carry.go],
    [
      "the replacement candidates",
      () => (
        <CellPopover
          target={{ staffId: 1, staffName: "佐藤", dayIndex: 4, duty: { kind: "pattern", patternId: 7 }, x: 10, y: 10 }}
          onPick={vi.fn()}
          onReplace={vi.fn()}
          onClose={vi.fn()}
        />
      ),
      "replacement_candidates",
      [T.replace.noStaff, T.replace.noneAvailable],
      T.format.person("鈴木"),
    ],
  ])("is told in %s with a retry, never as an answer of none", async (_, dialog, command, never, readBack) => {
    monthStore.setState({ patterns: [pattern] });
    let answers = false;
    const read = (value: unknown) => () => (answers ? value : Promise.reject("読めません"));
    installFakeHost({
      day_summary: () => [1, 1],
      diagnose_before: read([]),
      carry_preview: read({ fromMonth: 12, lastCount: 5, draftCount: 4 }),
      replacement_candidates: read([{ staffId: 2, available: true, canRole: true, timeOk: true, wish: null, now: "free", nowPatternId: null, runIfPlaced: 1, maxConsecutive: 5 }]),
    });
    render(dialog());
    await flush();
    if (command === "replacement_candidates") fireEvent.click(screen.getByText(T.popover.replace));
    await flush();
    expect(screen.getByText("読めません")).toBeTruthy();
    const shown = document.body.textContent ?? "";
    for (const text of never) expect(shown).not.toContain(text);
    expect(screen.queryByRole("button", { name: T.make.go })).toBeNull();

    answers = true;
    await pressOnceSeen(screen.getByText(T.loadFailed.retry));
    await flush();
    expect(screen.queryByText("読めません")).toBeNull();
    expect(document.body.textContent).toContain(readBack);
  });
});
