import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../../dictionary";
import { CT } from "../../../dictionary/company";
import { monthStore } from "../../../stores/monthStore";
import { deferred, installFakeHost, type FakeHost } from "../../../testing/testBridge";
import { savedBeforeLeaving } from "../../../frame/savesOnTheirWay";
import { pageReload } from "../../../frame/pageReload";
import { CompanyScreen } from "./CompanyScreen";
import { CompanyStartCard } from "./CompanyStartCard";
import { companyStore, switchTab } from "../companyStore";
import { GoOnQuestion } from "../../../frame/GoOnQuestion";
import { ScreenName } from "../../../frame/screenName";
import { refusedAs } from "../../../testing/testBridge";
import { PatternTableCard } from "../../conditions/PatternTableCard";
import { SettingsStorePicker } from "../settings/SettingsStorePicker";
import { duty, person, store, view } from "../testView";
import { pressOnceSeen } from "../../../testing/testQuestion";

const F = CT.frame;
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));

const company = view({
  stores: [store(1, "本店"), store(2, "駅前店")],
  people: [person(1, "山田", 1), person(2, "佐藤", 2)],
  duties: [duty(10, 1, 2, "2026-04-03", { fromMin: 600, toMin: 900, locked: true })],
  issues: [{ kind: "constraint", message: "勤務が重なっています", date: "2026-04-03", personId: 1, storeId: 2, dutyId: 10 }],
  summaries: [{ personId: 1, minutes: 240, earlyCount: 0, days: 1, helpCount: 1 }],
  history: [{ id: 3, label: "勤務を変更", madeAt: "2026-04-01 10:00:00" }],
});

let host: FakeHost;
beforeEach(() => {
  monthStore.setState({ year: 2026, month: 4 });
  host = installFakeHost({
    company_command: (a) => ({ ...company, revision: a.op === "snapshot" ? 4 : 5 }),
    list_auto_backups: () => [],
  });
});
afterEach(cleanup);

describe("company screen", () => {
  it("shows the loading text, then the board with the help duty and its issue", async () => {
    const gate = deferred<unknown>();
    host.answers.company_command = () => gate.promise;
    render(<CompanyScreen />);
    expect(screen.getByText(F.loading)).toBeTruthy();
    gate.resolve({ ...company, revision: 4 });
    await settle();
    expect(screen.getByRole("button", { name: F.tabs.issues + " 1" })).toBeTruthy();
    const cell = screen.getByRole("button", { name: "山田2026-04-03駅前店の勤務" });
    expect(cell.textContent).toContain("🔒 個別");
    expect(cell.textContent).toContain("要確認");
    expect(companyStore.getState().selected).toEqual([1, 2]);
  });

  it("after a failed first load offers a retry and the backups", async () => {
    host.answers.company_command = () => Promise.reject("その年月は開けません。「前の月」「次の月」で移動してください。");
    render(<CompanyScreen />);
    await settle();
    expect(document.querySelector("[data-load-failed]")!.textContent).toContain("その年月は開けません");
    host.answers.company_command = () => company;
    fireEvent.click(screen.getByText(T.loadFailed.retry));
    await settle();
    expect(screen.getByText(F.tabs.stores)).toBeTruthy();
  });

  it("tells a month whose view failed in its place, never the month before, and reads it again", async () => {
    render(<CompanyScreen />);
    await settle();
    expect(screen.getByRole("button", { name: "山田2026-04-03駅前店の勤務" })).toBeTruthy();
    host.answers.company_command = () => Promise.reject("店のデータを置いている場所から読み込めません。");
    fireEvent.click(screen.getByRole("button", { name: F.nextMonth }));
    await settle();
    expect(screen.getByText("店のデータを置いている場所から読み込めません。")).toBeTruthy();
    expect(screen.queryByRole("button", { name: /の勤務$/ })).toBeNull();
    expect(screen.getByRole("button", { name: F.tabs.issues })).toBeTruthy();
    expect(screen.queryByRole("button", { name: F.generate })).toBeNull();
    host.answers.company_command = (a) => ({ ...company, duties: [], revision: a.op === "snapshot" ? 4 : 5 });
    fireEvent.click(screen.getByText(T.loadFailed.retry));
    await settle();
    expect(host.calls.at(-1)![1]).toMatchObject({ op: "snapshot", year: 2026, month: 5 });
    expect(screen.getByRole("button", { name: F.generate })).toBeTruthy();
  });

  it("runs undo of the newest history entry from the confirmation and sends the revision it holds", async () => {
    render(<CompanyScreen />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: F.undo }));
    const dialog = screen.getByRole("dialog", { name: F.undoTitle });
    expect(dialog.textContent).toContain(F.undoBody("勤務を変更"));
    await pressOnceSeen(within(dialog).getByText(F.confirmRun));
    await settle();
    expect(host.calls.at(-1)![1]).toEqual({ op: "undo", year: 2026, month: 4, payload: { id: 3 }, revision: 4 });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("refuses to leave the help tab with unsaved changes and lets the month stay", async () => {
    render(<CompanyScreen />);
    await settle();
    fireEvent.click(screen.getByText(F.tabs.help));
    await settle();
    fireEvent.change(screen.getByLabelText(CT.help.defaultTravel), { target: { value: "45" } });
    expect(screen.getByText(F.footHelp)).toBeTruthy();
    fireEvent.click(screen.getByText(F.tabs.staff));
    expect(screen.getByRole("alert").textContent).toBe(F.refuseHelpTab);
    fireEvent.click(screen.getByLabelText(F.nextMonth));
    expect(screen.getByRole("alert").textContent).toBe(F.refuseHelpMonth);
    expect(monthStore.getState().month).toBe(4);
    fireEvent.click(screen.getByText(CT.help.save));
    await settle();
    expect(host.calls.at(-1)![1]).toMatchObject({ op: "rules", payload: { defaultTravelMinutes: 45, travel: [], earlyPatterns: [] } });
    fireEvent.click(screen.getByText(F.tabs.staff));
    await settle();
    expect(screen.getByText(CT.staff.heading)).toBeTruthy();
  });
});

describe("company start card", () => {
  it("shows a failure in the dialog and retries; success reloads the page", async () => {
    const reload = vi.spyOn(pageReload, "run").mockImplementation(() => undefined);
    host.answers.company_enable = () => Promise.reject("店舗のファイルを開けませんでした");
    render(<CompanyStartCard />);
    fireEvent.click(screen.getByText(CT.start.open));
    const dialog = screen.getByRole("dialog", { name: CT.start.dialogLabel });
    await pressOnceSeen(within(dialog).getByText(CT.start.start));
    expect(within(dialog).getByText(CT.start.starting)).toBeTruthy();
    await settle();
    expect(within(dialog).getByRole("alert").textContent).toBe("店舗のファイルを開けませんでした");
    expect(reload).not.toHaveBeenCalled();
    host.answers.company_enable = () => null;
    await pressOnceSeen(within(dialog).getByText(CT.start.start));
    await settle();
    expect(reload).toHaveBeenCalledTimes(1);
    reload.mockRestore();
  });

  it("starts once a change of the month table on its way has answered, in the store it was made in", async () => {
    const reload = vi.spyOn(pageReload, "run").mockImplementation(() => undefined);
    host.answers.company_enable = () => null;
    const change = deferred<void>();
    void savedBeforeLeaving(change.promise);
    render(<CompanyStartCard />);
    fireEvent.click(screen.getByText(CT.start.open));
    await pressOnceSeen(within(screen.getByRole("dialog", { name: CT.start.dialogLabel })).getByText(CT.start.start));
    await settle();
    expect(host.names()).not.toContain("company_enable");
    change.resolve();
    await settle();
    expect(host.names()).toContain("company_enable");
    expect(reload).toHaveBeenCalledTimes(1);
    reload.mockRestore();
  });
});

// A store's conditions whose row the store refused are dropped by choosing another store or leaving
// the tab: the user is asked first; 戻る stays, going on goes.
describe("leaving the conditions of a store", () => {
  const patterns = [{ id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 }];
  const question = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });
  const named = [{ what: T.conditions.patternHeld("早番"), screen: F.tabs.conditions, refused: true }];

  async function refusedRow() {
    host.answers.company_command = () => Promise.reject(refusedAs("ほかのソフトがお店のデータを使っています。", "busy"));
    companyStore.setState({ view: company, tab: "conditions", settingsStore: 1 });
    render(
      <ScreenName.Provider value={F.tabs.conditions}>
        <SettingsStorePicker title="店舗" label="店舗" value={1} refusal={() => null} />
        <PatternTableCard patterns={patterns} onSaved={() => undefined} />
        <GoOnQuestion />
      </ScreenName.Provider>,
    );
    const name = screen.getByLabelText<HTMLInputElement>(`${T.conditions.colName} 1`);
    fireEvent.focus(name);
    fireEvent.change(name, { target: { value: "朝番" } });
    fireEvent.blur(name);
    await settle();
  }

  it.each<[string, string, () => void]>([
    ["another store is chosen", T.change.leaving.otherStore, () => void fireEvent.change(screen.getByLabelText("店舗"), { target: { value: "2" } })],
    ["another tab is chosen", T.change.leaving.tab, () => void switchTab("stores")],
  ])("%s", async (_, go, leave) => {
    await refusedRow();
    act(leave);
    await settle();
    expect(question()!.textContent).toContain(T.change.goOnBody(named, go));
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await settle();
    expect([companyStore.getState().settingsStore, companyStore.getState().tab]).toEqual([1, "conditions"]);
    act(leave);
    await settle();
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(go) }));
    await settle();
    expect([companyStore.getState().settingsStore, companyStore.getState().tab]).not.toEqual([1, "conditions"]);
  });
});
