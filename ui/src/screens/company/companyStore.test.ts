import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import { CT } from "../../dictionary/company";
import { invokeCommand } from "../../frame/bridge";
import type { Held } from "../../frame/unsaved";
import { monthStore } from "../../stores/monthStore";
import { deferred, installFakeHost } from "../../testing/testBridge";
import { RULES_TITLE } from "../conditions/rules/rulesHeld";
import {
  companyStore,
  installInterceptor,
  loadView,
  monthRefusal,
  nextSelection,
  removeInterceptor,
  resetCompany,
  runOp,
  settingsStoreIn,
  stepMonth,
  tabRefusal,
  type CompanyTab,
} from "./companyStore";
import { store, view } from "./testView";

const F = CT.frame;
const six = view({ stores: [1, 2, 3, 4, 5, 6].map((id) => store(id, "店" + id)) });

beforeEach(() => {
  resetCompany();
  monthStore.setState({ year: 2026, month: 4 });
});
afterEach(() => removeInterceptor());

describe("store selection after a load", () => {
  it.each([
    ["a first view selects the first four stores", [], six, [1, 2, 3, 4]],
    ["a later view keeps the user's choice", [5, 2], six, [5, 2]],
    ["a store gone from the view drops out", [2, 9], six, [2]],
    ["only gone stores falls back to the first four", [9], six, [1, 2, 3, 4]],
    ["fewer than four stores selects them all", [], view(), [1, 2]],
  ])("%s", (_, previous, v, expected) => expect(nextSelection(previous as number[], v)).toEqual(expected));

  it("keeps the settings store while it exists and moves to the first store otherwise", () => {
    expect(settingsStoreIn(2, view())).toBe(2);
    expect(settingsStoreIn(1, view({ stores: [store(7, "新店")] }))).toBe(7);
  });
});

// Something held unsaved on a tab: typed, or refused by the store.
const on = (tab: CompanyTab, refused = false): Held => ({
  what: "何か",
  refused,
  screen: F.tabs[tab],
  lostWith: "screen",
  typedDroppedOnLeaving: false,
  key: tab,
  letGo: () => undefined,
});
// The working copy of the store's rules, changed: held across screens, on the single store's.
const rules: Held = { ...on("conditions"), what: RULES_TITLE, screen: T.nav.conditions, lostWith: "page", key: "rules" };

describe("leaving a tab or the month with unsaved work", () => {
  it.each<[string, CompanyTab, Held[], CompanyTab, string | null]>([
    ["nothing unsaved", "stores", [], "help", null],
    ["help to help again", "help", [on("help")], "help", null],
    ["help to another tab", "help", [on("help")], "stores", F.refuseHelpTab],
    ["help refused, to another tab", "help", [on("help", true)], "stores", F.refuseHelpTab],
    ["planning to another tab", "planning", [on("planning")], "staff", F.refusePlanningTab],
    ["a records editor, even to the same tab", "records", [on("records")], "records", F.refuseRecords],
    ["records editor before cost settings", "records", [on("records"), on("settings")], "stores", F.refuseRecords],
    ["cost settings, even to the same tab", "settings", [on("settings")], "settings", F.refuseCost],
    ["cost settings before help", "settings", [on("settings"), on("help")], "stores", F.refuseCost],
    ["a scheduling draft on the conditions tab", "conditions", [rules], "stores", F.refuseConditionsTab],
    ["a scheduling draft elsewhere does not hold the tab", "stores", [rules], "people", null],
    // What the conditions tab's cards hold is asked about, not refused.
    ["a refused row on the conditions tab", "conditions", [on("conditions", true)], "stores", null],
    ["a person typed on the staff tab", "staff", [on("staff")], "stores", null],
  ])("%s", (_, tab, held, target, expected) => expect(tabRefusal(tab, target, held)).toBe(expected));

  it.each<[string, Held[], string | null]>([
    ["nothing unsaved", [], null],
    ["help", [on("help")], F.refuseHelpMonth],
    ["planning", [on("planning")], F.refusePlanningMonth],
    ["a scheduling draft", [rules], F.refuseConditionsMonth],
    ["cost settings before a draft", [on("settings"), rules], F.refuseCost],
    ["a refused row on the conditions tab", [on("conditions", true)], null],
  ])("month change with %s", (_, held, expected) => expect(monthRefusal(held)).toBe(expected));

  it.each([
    [2100, 12, 1, null],
    [2000, 1, -1, null],
    [2026, 12, 1, { year: 2027, month: 1 }],
    [2026, 1, -1, { year: 2025, month: 12 }],
    [2026, 4, 1, { year: 2026, month: 5 }],
  ] as const)("from %s-%s by %s", (y, m, d, expected) => expect(stepMonth(y, m, d)).toEqual(expected));
});

describe("talking to the company command", () => {
  it("uses only the newest load's reply", async () => {
    const first = deferred<unknown>();
    const replies = [first.promise, Promise.resolve(view({ revision: 8 }))];
    const host = installFakeHost({ company_command: () => replies.shift() });
    const a = loadView();
    const b = loadView();
    await b;
    first.resolve(view({ revision: 3 }));
    await a;
    expect(companyStore.getState().revision).toBe(8);
    expect(host.calls[0][1]).toEqual({ op: "snapshot", year: 2026, month: 4, payload: {}, revision: null });
  });

  it.each([
    ["an operation", () => runOp("travel", {})],
    ["a store method's write", () => invokeCommand("save_pattern", { pattern: { id: null } })],
  ])("a load sent before %s answers cannot bring the older document back", async (_, change) => {
    const late = deferred<unknown>();
    installFakeHost({
      company_command: (a) => {
        if (a.op === "snapshot") return late.promise;
        if (a.op === "config") return { value: null, revision: 6 };
        return view({ revision: 6, defaultTravelMinutes: 40 });
      },
    });
    companyStore.setState({ revision: 5 });
    installInterceptor();
    const load = loadView();
    await change();
    late.resolve(view({ revision: 5, defaultTravelMinutes: 30 }));
    await load;
    expect(companyStore.getState().revision).toBe(6);
  });

  it("sends store methods one at a time as config of the settings store, and the next operation carries their revision", async () => {
    const gate = deferred<unknown>();
    let revision = 5;
    const host = installFakeHost({
      company_command: (a) => {
        if (a.op !== "config") return view({ revision: (a.revision as number) + 1 });
        revision += 1;
        const reply = { value: (a.payload as { method: string }).method, revision };
        return a.revision === 5 ? gate.promise.then(() => reply) : reply;
      },
      list_auto_backups: () => [],
    });
    companyStore.setState({ revision: 5, settingsStore: 2 });
    installInterceptor();
    const one = invokeCommand("get_store");
    const two = invokeCommand("save_pattern", { pattern: { id: null } });
    await invokeCommand("list_auto_backups");
    // the second call waits for the first to answer
    expect([...host.names()].sort()).toEqual(["company_command", "list_auto_backups"]);
    gate.resolve(null);
    expect(await one).toBe("get_store");
    expect(await two).toBe("save_pattern");
    expect(host.calls.filter((c) => c[0] === "company_command")[1][1]).toEqual({
      op: "config",
      year: 2026,
      month: 4,
      payload: { storeId: 2, method: "save_pattern", args: { pattern: { id: null } } },
      revision: 6,
    });
    await runOp("duty", { duty: {} });
    expect(host.calls.at(-1)![1]).toMatchObject({ op: "duty", revision: 7 });
    expect(companyStore.getState().revision).toBe(8);
  });

  it("a failed store method does not stop the next one", async () => {
    installFakeHost({
      company_command: (a) =>
        (a.payload as { method: string }).method === "get_store" ? Promise.reject("壊れています") : { value: 1, revision: 2 },
    });
    installInterceptor();
    await expect(invokeCommand("get_store")).rejects.toBe("壊れています");
    await expect(invokeCommand("list_roles")).resolves.toBe(1);
  });

  it("keeps the shown view when an operation fails and hands the failure on", async () => {
    installFakeHost({ company_command: () => Promise.reject("別の操作で内容が変わりました。画面を読み直してください") });
    const shown = view({ revision: 4 });
    companyStore.setState({ view: shown, revision: 4 });
    await expect(runOp("carry", { storeIds: [1] })).rejects.toBeTruthy();
    const s = companyStore.getState();
    expect([s.view, s.revision, s.busy, s.error]).toEqual([shown, 4, false, "別の操作で内容が変わりました。画面を読み直してください"]);
  });

  it("shows the notice a reply carries", async () => {
    installFakeHost({ company_command: () => ({ ...view({ revision: 2 }), notice: "3件を写しました。" }) });
    await runOp("carry", { storeIds: [1] });
    expect(companyStore.getState().notice).toBe("3件を写しました。");
  });
});
