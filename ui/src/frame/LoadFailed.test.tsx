import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { RecordsTab } from "../screens/records/RecordsTab";
import { ShiftCopiesDialog } from "../screens/shift/ShiftCopiesDialog";
import { WishesDialog } from "../screens/shift/WishesDialog";
import { StaffTab } from "../screens/staff/StaffTab";
import { monthStore } from "../stores/monthStore";
import { recordsStore } from "../stores/recordsStore";
import { staffStore } from "../stores/staffStore";
import { installFakeHost, markLoaded, type FakeHost } from "../stores/testBridge";

const month0 = monthStore.getState();
const staff0 = staffStore.getState();
const records0 = recordsStore.getState();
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
    fireEvent.click(screen.getByText(T.loadFailed.retry));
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
