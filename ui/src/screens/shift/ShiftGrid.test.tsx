import { act, cleanup, fireEvent, render, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import type { Assignment } from "../../frame/records";
import { cellKey } from "../../stores/cellDuty";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { staffStore } from "../../stores/staffStore";
import { deferred, installFakeHost, markLoaded, refusedAs, type FakeHost } from "../../stores/testBridge";
import { ShiftGrid } from "./ShiftGrid";

const month0 = monthStore.getState();
const shifts0 = shiftTableStore.getState();
const staff0 = staffStore.getState();
const BUSY = "いま別の処理をしています。少し待ってから、もう一度お試しください。";

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

// 佐藤 has 早番 on the 1st, 鈴木 nothing; the grid is drawn from what was read.
const early: Assignment = { staffId: 1, date: "2027-01-01", kind: "pattern", patternId: 7, fromMin: null, toMin: null, breakMin: null };

let host: FakeHost;
beforeEach(() => {
  monthStore.setState({
    year: 2027,
    month: 1,
    store: { name: "まる", openWeekdays: 127, openFrom: 540, openTo: 1080, costLocked: false, setupStep: 9, hasPin: false },
    patterns: [
      { id: 7, name: "早番", startMin: 540, endMin: 1020, breakMin: 60, sortOrder: 1 },
      { id: 8, name: "遅番", startMin: 780, endMin: 1260, breakMin: 60, sortOrder: 2 },
    ],
  });
  staffStore.setState({
    staff: [
      { id: 1, name: "佐藤", status: "active", roleIds: [] },
      { id: 2, name: "鈴木", status: "active", roleIds: [] },
    ] as never,
  });
  shiftTableStore.setState({ assignments: [early], cells: new Map([[cellKey(1, early.date), early]]), undoStack: [] });
  markLoaded();
  host = installFakeHost({
    day_summary: () => [1, 2],
    staffing_detail: () => [],
    diagnose_current: () => [],
    legal_report: () => ({ findings: [] }),
    replacement_candidates: () => [
      { staffId: 2, available: true, canRole: true, timeOk: true, now: "none", nowPatternId: null, wish: null, runIfPlaced: 1, maxConsecutive: 6 },
    ],
  });
});

afterEach(() => {
  cleanup();
  monthStore.setState(month0, true);
  shiftTableStore.setState(shifts0, true);
  staffStore.setState(staff0, true);
  delete window.__harvoBridge;
});

const cell = () => document.querySelector<HTMLElement>('[data-cell="1#0"]')!;
const popover = () => within(document.querySelector<HTMLElement>("[data-screen=cell-popover]")!);
const press = (name: string) => void fireEvent.click(popover().getByRole("button", { name: new RegExp("^" + name) }));

describe("a change of a cell that the core refuses", () => {
  // Each edit of the popover: how it is sent first, how it is sent again as it stands, and what
  // the cell shows once it is stored.
  it.each<[string, () => Promise<void>, () => void, string]>([
    ["another pattern", async () => press("遅番"), () => press("遅番"), "遅"],
    ["a rest day", async () => press(T.popover.makeRest), () => press(T.popover.makeRest), T.cell.rest],
    [
      "own times",
      async () => {
        press(T.popover.ownTime);
        fireEvent.change(popover().getByLabelText(T.cell.fromLabel), { target: { value: "10:00" } });
        press(T.popover.applyTime);
      },
      () => press(T.popover.applyTime),
      T.cell.customMark,
    ],
    [
      "the shift handed to another",
      async () => {
        press(T.popover.replace);
        await flush();
        press(T.format.person("鈴木"));
        press(T.replace.choose);
      },
      () => press(T.replace.choose),
      T.cell.rest,
    ],
  ])("%s: the popover tells that it is on its way, then that nothing was saved and why, and sends it again", async (_, send, again, stored) => {
    const answer = deferred<unknown>();
    host.answers.set_assignment = () => answer.promise;
    render(<ShiftGrid />);
    await flush();
    fireEvent.click(cell());
    await flush();
    await send();

    // On its way: said, nothing can be chosen twice, and the popover stays.
    expect(popover().getByRole("status").textContent).toBe(T.change.saving);
    expect(popover().getAllByRole("button").every((b) => b.matches(":disabled"))).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(document.body);
    expect(document.querySelector("[data-screen=cell-popover]")).not.toBeNull();

    answer.reject(refusedAs(BUSY, "busy"));
    await flush();
    expect(popover().getByRole("alert").textContent).toBe(T.change.notSaved + BUSY);
    expect(cell().textContent).toBe("早");
    expect(shiftTableStore.getState().undoStack).toEqual([]);

    // Sent again as it stands (own times as typed), it is stored.
    const writes = () => host.calls.filter(([name]) => name === "set_assignment").map(([, args]) => args);
    const refused = writes();
    host.answers.set_assignment = () => null;
    again();
    await flush();
    expect(document.querySelector("[data-screen=cell-popover]")).toBeNull();
    expect(cell().textContent).toBe(stored);
    expect(writes()[refused.length]).toEqual(refused[0]);
  });
});
