import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { CT } from "../../dictionary/company";
import type { FailureCause } from "../../frame/errorText";
import { monthStore } from "../../stores/monthStore";
import { installFakeHost, refusedAs, type FakeHost } from "../../testing/testBridge";
import { pressOnceSeen } from "../../testing/testQuestion";
import { companyStore, resetCompany } from "./companyStore";
import { COST_OPEN_MS, CostReport } from "./records/CostReport";
import { JinjerDialog } from "./output/JinjerDialog";
import { PrintDialog } from "./output/PrintDialog";
import { duty, person, store, view } from "./testView";

const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const costReport = { revision: 1, basis: "plan", staff: [], stores: [], total: 12000, ratesUnset: [], wagesUnset: [] };

let host: FakeHost;
beforeEach(() => {
  // A dialog takes presses only once it has shown a while (`pressRule.ts`), timed by frames and the clock.
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date", "performance", "requestAnimationFrame"] });
  resetCompany();
  monthStore.setState({ year: 2026, month: 4 });
  host = installFakeHost({
    company_command: () => costReport,
    company_print: (a) => ['<svg xmlns="http://www.w3.org/2000/svg"><text>' + String(a.kind) + "</text></svg>"],
    company_export: () => null,
    company_jinjer_csv: () => null,
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("cost report", () => {
  it("asks the PINs of locked stores, sends them, and closes the figures after five minutes", async () => {
    const locked = store(2, "駅前店");
    locked.store.costLocked = true;
    companyStore.setState({ view: view({ stores: [store(1, "本店"), locked] }), selected: [1, 2] });
    const closed = vi.fn();
    render(<CostReport basis="plan" onClose={closed} />);
    const pins = screen.getByRole("dialog", { name: CT.cost.pinLabel });
    fireEvent.change(within(pins).getByLabelText(CT.cost.pinField("駅前店")), { target: { value: "2580" } });
    await pressOnceSeen(within(pins).getByText(CT.cost.pinOpen));
    await settle();
    expect(host.calls.at(-1)![1]).toMatchObject({ op: "cost_report", payload: { basis: "plan", pins: { "2": "2580" } }, revision: null });
    expect(screen.getByRole("dialog", { name: CT.cost.reportLabel }).textContent).toContain("12,000円");
    // The report the PIN was checked with is the one shown: it is not read a second time.
    expect(host.names().filter((n) => n === "company_command")).toHaveLength(1);
    await act(async () => void (await vi.advanceTimersByTimeAsync(COST_OPEN_MS - 1000)));
    expect(closed).not.toHaveBeenCalled();
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(closed).toHaveBeenCalledTimes(1);
  });

  // The core checks the PINs as it reads the report with them, before the PIN dialog lets go. A PIN
  // it refuses is told in its words and asked again, the fields emptied; one it could not check is
  // no wrong PIN: told as it is, it stays typed to be sent again. The right PIN then opens the figures.
  it.each<[string, FailureCause, string]>([
    ["a wrong PIN", "refused", ""],
    ["a store another program holds", "busy", "1111"],
  ])("told as %s, keeps asking in the PIN dialog", async (_, kind, kept) => {
    const said = kind === "refused" ? "駅前店の暗証番号を確認してください" : T.err.busy;
    const locked = store(2, "駅前店");
    locked.store.costLocked = true;
    companyStore.setState({ view: view({ stores: [store(1, "本店"), locked] }), selected: [1, 2] });
    host.answers.company_command = () => Promise.reject(refusedAs(said, kind));
    render(<CostReport basis="plan" onClose={vi.fn()} />);
    const pins = screen.getByRole("dialog", { name: CT.cost.pinLabel });
    const field = within(pins).getByLabelText<HTMLInputElement>(CT.cost.pinField("駅前店"));
    fireEvent.change(field, { target: { value: "1111" } });
    await pressOnceSeen(within(pins).getByText(CT.cost.pinOpen));
    await settle();
    expect(within(pins).getByRole("alert").textContent).toBe(said);
    expect(field.value).toBe(kept);
    expect(screen.queryByRole("dialog", { name: CT.cost.reportLabel })).toBeNull();
    expect(within(pins).getByText<HTMLButtonElement>(CT.cost.pinOpen).disabled).toBe(false);
    if (kind === "refused") expect(document.activeElement).toBe(field);

    host.answers.company_command = () => costReport;
    fireEvent.change(field, { target: { value: "2580" } });
    expect(within(pins).queryByRole("alert")).toBeNull();
    await pressOnceSeen(within(pins).getByText(CT.cost.pinOpen));
    await settle();
    expect(host.calls.at(-1)![1]).toMatchObject({ op: "cost_report", payload: { pins: { "2": "2580" } } });
    expect(screen.getByRole("dialog", { name: CT.cost.reportLabel }).textContent).toContain("12,000円");
    expect(screen.queryByRole("dialog", { name: CT.cost.pinLabel })).toBeNull();
  });

  // The report's failure card adds the guess that another program holds the data only where the
  // core told that one does, whatever its words.
  it.each<[string, FailureCause, boolean]>([
    ["a wrong PIN", "refused", false],
    ["a store another program holds", "busy", true],
  ])("told as %s, says that another program may hold the data: %s", async (_, kind, inUse) => {
    const said = "本店の暗証番号を確認してください";
    host.answers.company_command = () => Promise.reject(refusedAs(said, kind));
    companyStore.setState({ view: view(), selected: [1] });
    render(<CostReport basis="plan" onClose={vi.fn()} />);
    await settle();
    const report = screen.getByRole("dialog", { name: CT.cost.reportLabel });
    expect(within(report).getByText(said)).toBeTruthy();
    expect(within(report).queryByText(T.loadFailed.body) !== null).toBe(inUse);
    expect(within(report).queryByText(CT.cost.total)).toBeNull();
  });

  it("opens at once without locked stores and never closes by itself", async () => {
    companyStore.setState({ view: view(), selected: [1] });
    const closed = vi.fn();
    render(<CostReport basis="actual" onClose={closed} />);
    await settle();
    expect(screen.getByText(CT.cost.basisActual)).toBeTruthy();
    await act(async () => void (await vi.advanceTimersByTimeAsync(COST_OPEN_MS * 2)));
    expect(closed).not.toHaveBeenCalled();
  });
});

describe("print and jinjer dialogs", () => {
  it("sends the person only for the person kind, reloads on a new selection, and a cancelled save shows nothing", async () => {
    companyStore.setState({ view: view({ people: [person(7, "山田", 1)] }), selected: [1] });
    window.__harvoBridge!.saveDialog = () => Promise.resolve(null);
    render(<PrintDialog onClose={() => undefined} />);
    await settle();
    expect(host.calls.at(-1)).toEqual(["company_print", { year: 2026, month: 4, kind: "store", storeIds: [1], personId: null }]);
    fireEvent.click(screen.getByLabelText(CT.output.kinds.person));
    await settle();
    expect(host.calls.at(-1)![1]).toMatchObject({ kind: "person", personId: 7 });
    act(() => companyStore.setState({ selected: [1, 2] }));
    await settle();
    expect(host.calls.at(-1)![1]).toMatchObject({ storeIds: [1, 2] });
    await pressOnceSeen(screen.getByText(CT.output.savePdf));
    await settle();
    expect(host.names()).not.toContain("company_export");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("asks for no new pages when a load brings back the same stores", async () => {
    companyStore.setState({ view: view(), selected: [1, 2] });
    render(<PrintDialog onClose={() => undefined} />);
    await settle();
    const prints = () => host.names().filter((n) => n === "company_print").length;
    expect(prints()).toBe(1);
    act(() => companyStore.setState({ selected: [1, 2] }));
    await settle();
    expect(prints()).toBe(1);
    act(() => companyStore.setState({ selected: [2] }));
    await settle();
    expect(prints()).toBe(2);
  });

  it("saves the CSV only once a template is chosen and every person on the store's duties has an id", async () => {
    const policy = { ...view().planningPolicy, people: [{ personId: 1, grade: "unspecified" as const, canClean: false, canClose: false, jinjerId: "E1" }] };
    companyStore.setState({ view: view({ people: [person(1, "山田", 1), person(2, "佐藤", 2)], duties: [duty(1, 1, 1, "2026-04-02"), duty(2, 2, 2, "2026-04-02")], planningPolicy: policy }) });
    window.__harvoBridge!.openDialog = () => Promise.resolve("/tmp/テンプレート.csv");
    window.__harvoBridge!.saveDialog = (o) => Promise.resolve("/tmp/" + o.defaultPath);
    render(<JinjerDialog onClose={() => undefined} />);
    const save = screen.getByText(CT.output.saveCsv) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    await pressOnceSeen(screen.getByText(CT.output.chooseTemplate));
    await settle();
    expect(save.disabled).toBe(false);
    await pressOnceSeen(save);
    await settle();
    expect(host.calls.at(-1)).toEqual([
      "company_jinjer_csv",
      { year: 2026, month: 4, storeId: 1, templatePath: "/tmp/テンプレート.csv", path: "/tmp/ジンジャー_2026年4月_本店.csv" },
    ]);
    expect(screen.getByRole("status").textContent).toBe(CT.output.csvSaved);
    fireEvent.change(screen.getByLabelText(CT.output.jinjerStore), { target: { value: "2" } });
    expect(screen.getByText(CT.output.missingIds)).toBeTruthy();
    expect(save.disabled).toBe(true);
  });
});
