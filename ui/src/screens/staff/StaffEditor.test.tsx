import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { emptyStaffInput, type Role, type StaffInput, type Store } from "../../frame/records";
import { monthKey, monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { staffListKey, staffStore } from "../../stores/staffStore";
import { installFakeHost } from "../../testing/testBridge";
import { StaffEditor } from "./StaffEditor";
import { pressOnceSeen, seenOnce } from "../../testing/testQuestion";

const month0 = monthStore.getState();
const shifts0 = shiftTableStore.getState();
const records0 = recordsStore.getState();
const staff0 = staffStore.getState();
const roles: Role[] = [
  { id: 1, name: "ホール", sortOrder: 1, active: true },
  { id: 2, name: "洗い場", sortOrder: 2, active: false },
];
const store = (costLocked: boolean): Store => ({
  name: "",
  openWeekdays: 127,
  openFrom: null,
  openTo: null,
  costLocked,
  setupStep: 9,
  hasPin: true,
});
const member: StaffInput = { ...emptyStaffInput, id: 7, name: "花子", hourlyWage: 1200, roleIds: [2] };

function shifts(n: number) {
  const { year, month } = monthStore.getState();
  const date = (d: number) => `${year}-${String(month).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
  const list = Array.from({ length: n }, (_, i) => ({
    staffId: 7,
    date: date(i + 1),
    kind: "pattern" as const,
    patternId: 1,
    fromMin: null,
    toMin: null,
  }));
  shiftTableStore.setState({ year, month, status: { kind: "loaded", data: monthKey(year, month) }, assignments: [...list, { ...list[0], date: date(20), kind: "rest" as const }] });
}

// The editor as the user reads it: past its first moments, when its buttons take presses.
async function open(initial: StaffInput, over: { onSave?: (i: StaffInput) => Promise<void>; onAddRole?: (n: string) => Promise<void> } = {}) {
  const onSave = vi.fn(over.onSave ?? (async () => undefined));
  const onAddRole = vi.fn(over.onAddRole ?? (async () => undefined));
  const onClose = vi.fn();
  render(<StaffEditor initial={initial} roles={roles} onSave={onSave} onClose={onClose} onAddRole={onAddRole} />);
  await seenOnce(screen.getByRole("button", { name: T.confirm.close }));
  return { onSave, onAddRole, onClose };
}

const radio = (label: string) => screen.getByRole("radio", { name: label });

beforeEach(() => {
  installFakeHost({ list_assignments: () => [] });
  monthStore.setState({ store: store(false) });
  staffStore.setState({ roles, status: { kind: "loaded", data: staffListKey(false) } });
});
afterEach(() => {
  cleanup();
  monthStore.setState(month0, true);
  shiftTableStore.setState(shifts0, true);
  recordsStore.setState(records0, true);
  staffStore.setState(staff0, true);
});

describe("the staff editor", () => {
  it.each([
    ["active", "leave", 3, true],
    ["active", "retired", 3, true],
    ["leave", "retired", 3, false],
    ["active", "leave", 0, false],
  ])("from %s to %s with %i shifts asks first: %s", async (from, to, n, asks) => {
    shifts(n);
    const { onSave } = await open({ ...member, status: from });
    fireEvent.click(screen.getByRole("button", { name: /くわしい条件/ }));
    fireEvent.click(radio(T.option.status[to]));
    fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
    if (asks) {
      expect(screen.getByText(/この月のシフトが3日入っています/)).toBeTruthy();
      expect(onSave).not.toHaveBeenCalled();
      await pressOnceSeen(screen.getByRole("button", { name: T.confirm.ok }));
    }
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1));
    expect(onSave.mock.calls[0][0].status).toBe(to);
  });

  it("saves a member leaving 在籍 only once the month's shifts are read, telling a failure with a retry", async () => {
    const { year, month } = monthStore.getState();
    let fails = true;
    const list = [1, 2].map((d) => ({ staffId: 7, date: `${year}-${String(month).padStart(2, "0")}-0${d}`, kind: "pattern", patternId: 1, fromMin: null, toMin: null }));
    installFakeHost({ list_assignments: () => (fails ? Promise.reject("読めません") : list), diagnose_current: () => [], legal_report: () => ({ findings: [] }) });
    await act(() => shiftTableStore.getState().loadMonth(year, month));
    const { onSave } = await open({ ...member, status: "active" });
    await act(async () => undefined);
    fireEvent.click(screen.getByRole("button", { name: /くわしい条件/ }));
    fireEvent.click(radio(T.option.status.leave));
    fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
    await act(async () => undefined);
    expect(onSave).not.toHaveBeenCalled();
    expect(screen.getByText(T.staffForm.shiftsUnread)).toBeTruthy();
    expect(screen.getByText("読めません")).toBeTruthy();
    fails = false;
    fireEvent.click(screen.getByRole("button", { name: T.loadFailed.retry }));
    await waitFor(() => expect(screen.queryByText(T.staffForm.shiftsUnread)).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
    expect(screen.getByText(/この月のシフトが2日入っています/)).toBeTruthy();
    expect(onSave).not.toHaveBeenCalled();
  });

  it("hides wages while costs are locked, and still sends the stored ones", async () => {
    monthStore.setState({ store: store(true) });
    const { onSave } = await open(member);
    fireEvent.click(screen.getByRole("button", { name: /くわしい条件/ }));
    expect(screen.queryByLabelText(T.staffForm.hourlyWage)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
    await waitFor(() => expect(onSave).toHaveBeenCalled());
    expect(onSave.mock.calls[0][0].hourlyWage).toBe(1200);
  });

  it("shows wages once a PIN has opened the costs", async () => {
    monthStore.setState({ store: store(true) });
    recordsStore.setState({ unlockedUntil: Date.now() + 60_000 });
    await open(member);
    fireEvent.click(screen.getByRole("button", { name: /くわしい条件/ }));
    expect(screen.getByLabelText(T.staffForm.hourlyWage)).toBeTruthy();
  });

  it("keeps a retired role for the member who holds it, and offers it to nobody else", async () => {
    await open(member);
    expect((screen.getByRole("checkbox", { name: "洗い場" }) as HTMLInputElement).checked).toBe(true);
    cleanup();
    await open({ ...emptyStaffInput });
    expect(screen.queryByRole("checkbox", { name: "洗い場" })).toBeNull();
  });

  it.each([
    ["  ", 0],
    [" 洗い場 ", 0],
    ["レジ", 1],
  ])("adding the role %j calls the store %i times", async (text, calls) => {
    const { onAddRole } = await open(member);
    fireEvent.click(screen.getByRole("button", { name: "＋ " + T.staffForm.addRole }));
    fireEvent.change(screen.getByPlaceholderText(T.staffForm.newRolePlaceholder), { target: { value: text } });
    fireEvent.click(screen.getByRole("button", { name: T.staffForm.addRoleSubmit }));
    await waitFor(() => expect(screen.queryByPlaceholderText(T.staffForm.newRolePlaceholder)).toBeNull());
    expect(onAddRole).toHaveBeenCalledTimes(calls);
    if (calls) expect(onAddRole).toHaveBeenCalledWith("レジ");
  });

  it("takes Escape first for the role being added, then for the editor", async () => {
    const { onAddRole, onClose } = await open(member);
    fireEvent.click(screen.getByRole("button", { name: "＋ " + T.staffForm.addRole }));
    const field = screen.getByPlaceholderText(T.staffForm.newRolePlaceholder);
    fireEvent.change(field, { target: { value: "レジ" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByPlaceholderText(T.staffForm.newRolePlaceholder)).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledOnce();
    expect(onAddRole).not.toHaveBeenCalled();
  });

  it("offers no role to choose or add from a roles list whose reading failed, and reads it again", async () => {
    const load = vi.fn(async () => undefined);
    staffStore.setState({ status: { kind: "failed", error: "ディスクから読めませんでした" }, load });
    await open(member);
    expect(screen.queryByRole("checkbox", { name: "ホール" })).toBeNull();
    expect(screen.queryByRole("button", { name: "＋ " + T.staffForm.addRole })).toBeNull();
    expect(screen.getByText(/ディスクから読めませんでした/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: T.loadFailed.retry }));
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("shows a failed save in the box and stays open", async () => {
    const { onClose } = await open(member, { onSave: () => Promise.reject("「花子」さんは、もういます") });
    fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("「花子」さんは、もういます"));
    expect(onClose).not.toHaveBeenCalled();
    expect((screen.getByRole("button", { name: T.staffForm.save }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("closes at once when nothing changed, and asks when something did", async () => {
    const first = await open(member);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(first.onClose).toHaveBeenCalled();
    cleanup();
    const second = await open(member);
    fireEvent.change(screen.getAllByRole("textbox")[0], { target: { value: "花" } });
    fireEvent.click(screen.getByRole("button", { name: T.staffForm.cancel }));
    expect(second.onClose).not.toHaveBeenCalled();
    expect(screen.getByText(T.check.discard)).toBeTruthy();
    const ask = within(screen.getByRole("dialog", { name: T.confirm.title }));
    // Going on drops what was typed for good: the focus starts on the way back.
    expect(document.activeElement).toBe(ask.getByRole("button", { name: T.confirm.cancel }));
    await pressOnceSeen(ask.getByRole("button", { name: T.confirm.close }));
    expect(second.onClose).toHaveBeenCalled();
  });

  it("cannot save without a name", async () => {
    await open({ ...emptyStaffInput });
    expect((screen.getByRole("button", { name: T.staffForm.create }) as HTMLButtonElement).disabled).toBe(true);
  });
});
