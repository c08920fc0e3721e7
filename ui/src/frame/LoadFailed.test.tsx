import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { RecordsTab } from "../screens/records/RecordsTab";
import { ShiftCopiesDialog } from "../screens/shift/ShiftCopiesDialog";
import { ShiftGrid } from "../screens/shift/ShiftGrid";
import { staffingTexts } from "../screens/shift/staffingTexts";
import { WishesDialog } from "../screens/shift/WishesDialog";
import { StaffTab } from "../screens/staff/StaffTab";
import { monthStore } from "../stores/monthStore";
import { recordsStore } from "../stores/recordsStore";
import { shiftTableStore } from "../stores/shiftTableStore";
import { staffStore } from "../stores/staffStore";
import { installFakeHost, markLoaded, type FakeHost } from "../testing/testBridge";
import { pressOnceSeen } from "../testing/testQuestion";

const month0 = monthStore.getState();
const staff0 = staffStore.getState();
const records0 = recordsStore.getState();
const shifts0 = shiftTableStore.getState();
const diskFailed = "店のデータを置いている場所から読み込めません。";

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

// The staff list's commands fail until `disk.answers` is set.
function host(disk: { answers: boolean }): FakeHost {
  const read = <T,>(value: T) => {
    if (!disk.answers) throw diskFailed;
    return value;
  };
  return installFakeHost({
    list_roles: () => read([]),
    list_staff: () => read([{ id: 1, name: "佐藤", status: "active", roleIds: [], employment: "part_time" }]),
    list_shift_backups: () => read([]),
    work_report: () => ({ records: [], cost: { basis: "plan", staff: [], total: 0, ratesUnset: [], actualDays: 0 } }),
    legal_report: () => ({ findings: [] }),
    list_actual: () => [],
  });
}

beforeEach(() => {
  monthStore.setState({ year: 2027, month: 1 });
  markLoaded();
});

afterEach(() => {
  cleanup();
  monthStore.setState(month0, true);
  staffStore.setState(staff0, true);
  recordsStore.setState(records0, true);
  shiftTableStore.setState(shifts0, true);
  delete window.__harvoBridge;
});

describe("a list that failed to load", () => {
  // Each place that lists the shop's people, and what it says when there are none.
  it.each<[string, () => ReactNode, string[]]>([
    ["the staff tab", () => <StaffTab />, [T.staff.emptyTitle, T.staff.count(0), T.staff.add]],
    ["the records tab", () => <RecordsTab />, [T.staff.emptyTitle]],
    ["the wishes dialog", () => <WishesDialog onClose={vi.fn()} />, [T.wishes.empty]],
  ])("is told with its failure in %s, never as a shop without people", async (_, view, emptyTexts) => {
    const disk = { answers: false };
    host(disk);
    await act(async () => staffStore.getState().load());
    render(<>{view()}</>);
    await flush();
    expect(screen.getByText(T.loadFailed.title)).toBeTruthy();
    expect(screen.getByText(diskFailed)).toBeTruthy();
    const shown = document.body.textContent ?? "";
    for (const text of emptyTexts) expect(shown).not.toContain(text);

    disk.answers = true;
    await pressOnceSeen(screen.getByText(T.loadFailed.retry));
    await flush();
    expect(screen.queryByText(T.loadFailed.title)).toBeNull();
    expect(document.body.textContent).toContain("佐藤");
  });

  it("of the month's copies is no empty list of copies", async () => {
    host({ answers: false });
    render(<ShiftCopiesDialog onClose={vi.fn()} />);
    await flush();
    expect(screen.getByText(diskFailed)).toBeTruthy();
    expect(document.body.textContent).not.toContain(T.shiftBackup.empty);
  });
});

// A month of one person with a saved 「必ず休み」 on the 3rd and a shift on the 1st; the month's
// commands fail until `disk.answers` is set.
function monthHost(disk: { answers: boolean }): FakeHost {
  const read = <T,>(value: T) => {
    if (!disk.answers) throw diskFailed;
    return value;
  };
  const days = Array.from({ length: 31 }, (_, i) => ({ index: i, date: `2027-01-${String(i + 1).padStart(2, "0")}`, weekday: (i + 5) % 7, open: true }));
  return installFakeHost({
    list_calendar: () => read([]),
    list_wishes: () => read([{ staffId: 1, date: "2027-01-03", kind: "must_rest", fromMin: null, toMin: null }]),
    build_plan_input: () => read({ days, needs: [] }),
    list_assignments: () => read([{ staffId: 1, date: "2027-01-01", kind: "pattern", patternId: 7, fromMin: null, toMin: null, breakMin: null }]),
    diagnose_current: () => [],
    legal_report: () => read({ findings: [] }),
    staffing_detail: () => read([]),
    work_report: () =>
      read({
        records: [{ staffId: 1, date: "2027-01-01", day: 0, worked: true, startMin: 540, endMin: 1020, breakMin: 60, workMin: 420, nightMin: 0, isActual: false }],
        cost: { basis: "actual", staff: [], total: 0, ratesUnset: [], actualDays: 1 },
      }),
    list_actual: () => read([]),
    set_wish: () => null,
    clear_wish: () => null,
  });
}

describe("a month that failed to load", () => {
  beforeEach(() => {
    staffStore.setState({ staff: [{ id: 1, name: "佐藤", status: "active", roleIds: [], employment: "part_time" }] as never });
    monthStore.setState({
      store: { name: "まる", openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 9, hasPin: false },
      patterns: [{ id: 7, name: "早番", startMin: 540, endMin: 1020, breakMin: 60, sortOrder: 1 }],
    });
    markLoaded();
  });

  // Each view of the month, what it would draw from a month that was never read, and what it
  // draws once the month is read again.
  it.each<[string, () => ReactNode, string, string[], string]>([
    ["the month table", () => <ShiftGrid />, "[data-cell], [data-foot]", [T.table.days(0) + " " + T.table.hours(0), T.table.working], "早"],
    ["the wishes dialog", () => <WishesDialog onClose={vi.fn()} />, "[data-wish]", [T.wishes.empty], T.wishes.mustMark],
    ["the records tab", () => <RecordsTab />, "td[data-date]", [T.records.changedCount(0), T.records.costOpen], T.records.changedCount(1)],
  ])("is no data in %s, and reading again brings the month", async (_, draw, cells, never, readBack) => {
    const disk = { answers: false };
    const h = monthHost(disk);
    await act(async () => {
      await monthStore.getState().reloadMonth();
      await shiftTableStore.getState().loadMonth(2027, 1);
      await recordsStore.getState().load(2027, 1);
    });
    render(<>{draw()}</>);
    await flush();
    expect(screen.getByText(T.loadFailed.title)).toBeTruthy();
    expect(screen.getByText(diskFailed)).toBeTruthy();
    expect(document.querySelectorAll(cells)).toHaveLength(0);
    const shown = document.body.textContent ?? "";
    for (const text of never) expect(shown).not.toContain(text);

    disk.answers = true;
    await pressOnceSeen(screen.getByText(T.loadFailed.retry));
    await flush();
    expect(screen.queryByText(T.loadFailed.title)).toBeNull();
    expect(document.body.textContent).toContain(readBack);
    expect(h.names().filter((n) => /^(set|clear)_/.test(n))).toEqual([]);
  });

  it("tells the staffing rows' own failure in their row, under a table that was read, and reads them again", async () => {
    const h = monthHost({ answers: true });
    let staffing = false;
    h.answers.staffing_detail = () => (staffing ? [{ date: "2027-01-01", timed: false, missing: 2, rows: [] }] : Promise.reject(diskFailed));
    await act(async () => {
      await monthStore.getState().reloadMonth();
      await shiftTableStore.getState().loadMonth(2027, 1);
    });
    render(<ShiftGrid />);
    await flush();
    expect(document.querySelectorAll("[data-cell]").length).toBeGreaterThan(0);
    expect(screen.getByText(staffingTexts.failed)).toBeTruthy();
    expect(screen.getByText(diskFailed)).toBeTruthy();
    staffing = true;
    fireEvent.click(screen.getByText(staffingTexts.retry));
    await flush();
    expect(screen.queryByText(staffingTexts.failed)).toBeNull();
    expect(screen.getByText(staffingTexts.short(2))).toBeTruthy();
  });

  it("leaves a saved wish as it is: a click after reading again moves it from 「必ず休み」 to none", async () => {
    const disk = { answers: false };
    const h = monthHost(disk);
    await act(() => monthStore.getState().reloadMonth());
    render(<WishesDialog onClose={vi.fn()} />);
    disk.answers = true;
    await pressOnceSeen(screen.getByText(T.loadFailed.retry));
    await flush();
    fireEvent.click(document.querySelector('[data-wish="1#2"]')!);
    await flush();
    expect(h.calls.filter(([n]) => /_wish$/.test(n))).toEqual([["clear_wish", { staffId: 1, date: "2027-01-03" }]]);
  });
});
