import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import { leaveFields, unsavedQuestion } from "../../frame/windowClose";
import { ScreenName } from "../../frame/screenName";
import { dayLabel } from "../../frame/time";
import type { Assignment } from "../../frame/records";
import { cellKey } from "../../stores/cellDuty";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { staffStore } from "../../stores/staffStore";
import { deferred, installFakeHost, markLoaded, refusedAs, type FakeHost } from "../../testing/testBridge";
import { ShiftGrid } from "./ShiftGrid";

const month0 = monthStore.getState();
const shifts0 = shiftTableStore.getState();
const staff0 = staffStore.getState();
const BUSY = "いま別の処理をしています。少し待ってから、もう一度お試しください。";

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

// What the close says of a change of 佐藤's 1st that the store refused.
const satoRefused = T.change.refusedAtClose([{ what: T.change.cellOf("佐藤", 2027, dayLabel(2027, 1, 0)), screen: T.nav.shift, refused: true }]);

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

const cellAt = (staffId: number, day: number) => document.querySelector<HTMLElement>(`[data-cell="${staffId}#${day}"]`)!;
const cell = () => cellAt(1, 0);
const popover = () => within(document.querySelector<HTMLElement>("[data-screen=cell-popover]")!);
const popoverHead = () => document.querySelector<HTMLElement>("[data-screen=cell-popover] [id$=day]")?.textContent ?? null;
const writes = () => host.calls.filter(([name]) => name === "set_assignment").map(([, args]) => args.assignment as Assignment);

// The table drawn with 佐藤's cell of the 1st open, its saves held until the test answers them.
async function openHeld() {
  const answer = deferred<unknown>();
  host.answers.set_assignment = () => answer.promise;
  const drawn = render(
    <ScreenName.Provider value={T.nav.shift}>
      <ShiftGrid />
    </ScreenName.Provider>,
  );
  await flush();
  fireEvent.click(cell());
  await flush();
  return { answer, unmount: drawn.unmount };
}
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
    const { answer } = await openHeld();
    await send();

    // On its way: said, and nothing can be chosen twice; the popover stays until it answers.
    expect(popover().getByRole("status").textContent).toBe(T.change.saving);
    const choices = popover().getAllByRole("button").filter((b) => b.getAttribute("aria-label") !== T.confirm.close);
    expect(choices.every((b) => b.matches(":disabled"))).toBe(true);
    expect(host.names().filter((n) => n === "set_assignment")).toHaveLength(1);

    answer.reject(refusedAs(BUSY, "busy"));
    await flush();
    expect(popover().getByRole("alert").textContent).toBe(T.change.notSaved + BUSY);
    expect(cell().textContent).toBe("早");
    expect(shiftTableStore.getState().undoStack).toEqual([]);

    // Sent again as it stands (own times as typed), it is stored.
    const refused = writes();
    host.answers.set_assignment = () => null;
    again();
    await flush();
    expect(document.querySelector("[data-screen=cell-popover]")).toBeNull();
    expect(cell().textContent).toBe(stored);
    expect(writes()[refused.length]).toEqual(refused[0]);
  });
});

describe("the table while a change is on its way", () => {
  // Each way of leaving the popover of a change on its way goes on at once, and the change still
  // lands in its cell; where it is refused after its popover has gone, the refusal is told above
  // the table with the member and the day.
  it.each<[string, () => void, string | null]>([
    ["a click on another cell", () => (fireEvent.mouseDown(cellAt(2, 3)), fireEvent.click(cellAt(2, 3))), "1月4日（月）"],
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" }), null],
    ["a click outside", () => fireEvent.mouseDown(document.body), null],
    ["its ✕", () => fireEvent.click(popover().getByRole("button", { name: T.confirm.close })), null],
  ])("%s goes on at once; the change lands, or its refusal is told above the table", async (_, leave, opened) => {
    for (const outcome of ["stored", "refused"] as const) {
      host.calls.length = 0;
      const { answer, unmount } = await openHeld();
      press("遅番");
      leave();
      // At once, before the save answers.
      expect(popoverHead()).toBe(opened === null ? null : "　" + opened);
      if (outcome === "stored") answer.resolve(null);
      else answer.reject(refusedAs(BUSY, "busy"));
      await flush();
      expect(cell().textContent).toBe(outcome === "stored" ? "遅" : "早");
      expect(popoverHead()).toBe(opened === null ? null : "　" + opened);
      const told = document.querySelector("[data-refusals]");
      if (outcome === "stored") expect(told).toBeNull();
      else expect(told?.textContent).toBe("佐藤さん　2027年1月1日（金）" + T.change.notSaved + BUSY + "✕");
      expect(writes()).toHaveLength(1);
      unmount();
      shiftTableStore.setState({ assignments: [early], cells: new Map([[cellKey(1, early.date), early]]), undoStack: [], refusals: [] });
    }
  });

  // A refusal told in the popover, left without its ✕ (the user goes on to something else, such as
  // another store, in the same move): it stays above the table until the user closes it there.
  it.each<[string, (unmount: () => void) => void, boolean]>([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" }), true],
    ["a press elsewhere", () => fireEvent.mouseDown(document.body), true],
    ["a scroll of the table", () => fireEvent.scroll(document.querySelector("table")!.parentElement!), true],
    ["another tab", (unmount) => unmount(), true],
    ["its ✕", () => fireEvent.click(popover().getByRole("button", { name: T.confirm.close })), false],
  ])("a refusal in the popover, left by %s, stays above the table unless closed by its ✕", async (_, leave, kept) => {
    const { answer, unmount } = await openHeld();
    press("遅番");
    answer.reject(refusedAs(BUSY, "busy"));
    await flush();
    expect(popover().getByRole("alert").textContent).toBe(T.change.notSaved + BUSY);
    act(() => leave(unmount));
    expect(document.querySelector("[data-screen=cell-popover]")).toBeNull();
    const above = shiftTableStore.getState().refusals.map((r) => r.where + T.change.notSaved + r.reason);
    expect(above).toEqual(kept ? ["佐藤さん　2027年1月1日（金）" + T.change.notSaved + BUSY] : []);
    unmount();
    shiftTableStore.setState({ refusals: [] });
  });

  it("closes the popover once the change is stored, before the concerns are read again", async () => {
    const diagnosis = deferred<unknown>();
    host.answers.set_assignment = () => null;
    host.answers.diagnose_current = () => diagnosis.promise;
    render(<ShiftGrid />);
    await flush();
    fireEvent.click(cell());
    await flush();
    press("遅番");
    await flush();
    expect(host.names()).toContain("diagnose_current");
    expect(document.querySelector("[data-screen=cell-popover]")).toBeNull();
    expect(cell().textContent).toBe("遅");
    diagnosis.resolve([]);
    await flush();
    expect(shiftTableStore.getState().notice).toBe("same");
  });

  it("opens a cell whose change is on its way as saving, and shows what it holds once it lands", async () => {
    const { answer } = await openHeld();
    press("遅番");
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(cell());
    await flush();
    expect(cell().getAttribute("aria-busy")).toBe("true");
    expect(popover().getByRole("status").textContent).toBe(T.change.saving);
    expect(popover().getByRole("button", { name: /^遅番/ }).matches(":disabled")).toBe(true);
    answer.resolve(null);
    await flush();
    // Opened anew, it stays, and tells what the cell now holds.
    expect(popover().queryByRole("status")).toBeNull();
    expect(popover().getByText("遅番 13:00〜21:00")).toBeTruthy();
    expect(popover().getByRole("button", { name: /^遅番/ }).matches(":disabled")).toBe(false);
    expect(cell().getAttribute("aria-busy")).toBeNull();
  });

  it("own times: a time in a wrong form, then valid times refused, says the refusal alone", async () => {
    const { answer } = await openHeld();
    press(T.popover.ownTime);
    const from = popover().getByLabelText(T.cell.fromLabel);
    fireEvent.change(from, { target: { value: "9時" } });
    press(T.popover.applyTime);
    expect(popover().getByRole("alert").textContent).toBe(T.check.timeShape);
    fireEvent.change(from, { target: { value: "10:00" } });
    press(T.popover.applyTime);
    expect(popover().getByRole("status").textContent).toBe(T.change.saving);
    answer.reject(refusedAs(BUSY, "busy"));
    await flush();
    expect(popover().getAllByRole("alert").map((a) => a.textContent)).toEqual([T.change.notSaved + BUSY]);
    expect((popover().getByLabelText(T.cell.fromLabel) as HTMLInputElement).value).toBe("10:00");
  });
});

// A refused change stays unsaved, with why, until the user acts on it: the window's close asks,
// saying where the reason is, until then, and not after. Made again and stored, it is acted on.
describe("a refused change at the window's close", () => {
  const refusals = () => within(document.querySelector<HTMLElement>("[data-refusals]")!);
  const madeAgain = () => {
    host.answers.set_assignment = () => null;
    fireEvent.click(cell());
    press("遅番");
  };
  it.each<[string, () => void, () => void]>([
    ["told in its popover, which the user closes", () => undefined, () => fireEvent.click(popover().getByRole("button", { name: T.confirm.close }))],
    [
      "told above the table, which the user closes",
      () => fireEvent.keyDown(window, { key: "Escape" }),
      () => fireEvent.click(refusals().getByRole("button", { name: T.confirm.close })),
    ],
    ["told above the table, and made again", () => fireEvent.keyDown(window, { key: "Escape" }), madeAgain],
  ])("%s", async (_, leave, actOn) => {
    const { answer } = await openHeld();
    press("遅番");
    leave();
    answer.reject(refusedAs(BUSY, "busy"));
    await flush();
    expect(await act(() => leaveFields())).toBe(satoRefused);
    expect(screen.getAllByRole("alert").map((a) => a.textContent)).toEqual([expect.stringContaining(T.change.notSaved + BUSY)]);
    actOn();
    await flush();
    expect(await act(() => leaveFields())).toBeNull();
    expect(document.querySelector("[data-refusals]")).toBeNull();
  });

  it("a hand-over told above the table goes once both of its cells are stored again", async () => {
    const { answer } = await openHeld();
    press(T.popover.replace);
    await flush();
    press(T.format.person("鈴木"));
    press(T.replace.choose);
    // Back from the list of candidates, then away from the popover.
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.keyDown(window, { key: "Escape" });
    answer.reject(refusedAs(BUSY, "busy"));
    await flush();
    host.answers.set_assignment = () => null;
    // 佐藤's cell alone made again: 鈴木's is still not stored.
    fireEvent.click(cell());
    press("遅番");
    await flush();
    expect(refusals().getByText(BUSY)).toBeTruthy();
    expect(await act(() => leaveFields())).toBe(satoRefused);
    fireEvent.click(cellAt(2, 0));
    await flush();
    press("遅番");
    await flush();
    expect(document.querySelector("[data-refusals]")).toBeNull();
    expect(await act(() => leaveFields())).toBeNull();
  });

  it("sent again from its popover, it is asked about as waiting while on its way, and not once stored", async () => {
    const { answer } = await openHeld();
    press("遅番");
    answer.reject(refusedAs(BUSY, "busy"));
    await flush();
    const again = deferred<unknown>();
    host.answers.set_assignment = () => again.promise;
    press("遅番");
    let leaving: Promise<string | null> = Promise.resolve(null);
    act(() => void (leaving = leaveFields()));
    await flush();
    expect(unsavedQuestion()).toBe(T.change.waitingAtClose(1));
    again.resolve(null);
    expect(await act(() => leaving)).toBeNull();
    expect(cell().textContent).toBe("遅");
  });

  it("is asked about when its refusal came just before the close, before the page was drawn again", async () => {
    const { answer } = await openHeld();
    press(T.popover.ownTime);
    fireEvent.change(popover().getByLabelText(T.cell.fromLabel), { target: { value: "10:00" } });
    press(T.popover.applyTime);
    let asked: string | null = null;
    await act(async () => {
      answer.reject(refusedAs(BUSY, "busy"));
      for (let i = 0; i < 20; i++) await Promise.resolve();
      expect(shiftTableStore.getState().pending).toEqual([]);
      expect(screen.queryByRole("alert")).toBeNull();
      asked = await leaveFields();
    });
    expect(asked).toBe(satoRefused);
    expect(popover().getByRole("alert").textContent).toBe(T.change.notSaved + BUSY);
    expect((popover().getByLabelText(T.cell.fromLabel) as HTMLInputElement).value).toBe("10:00");
  });
});
