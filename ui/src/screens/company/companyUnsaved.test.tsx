import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { CT } from "../../dictionary/company";
import { GoOnQuestion } from "../../frame/GoOnQuestion";
import { emptySchedulingRules } from "../../frame/records";
import { ReplacingDeclined, replacingData } from "../../frame/replacing";
import { unsavedNow } from "../../frame/unsaved";
import { leaveFields } from "../../frame/windowClose";
import { monthStore } from "../../stores/monthStore";
import { installFakeHost, refusedAs, storesAsStarted } from "../../testing/testBridge";
import { pressOnceSeen } from "../../testing/testQuestion";
import { companyStore, moveMonth, switchTab, type CompanyTab } from "./companyStore";
import { CompanyScreen } from "./frame/CompanyScreen";
import { duty, person, store, view } from "./testView";

const F = CT.frame;
const B = CT.board;
const R = CT.records;
const S = CT.staff;
const C = CT.storeSettings;
const W = CT.cost;
const BUSY = "ほかのソフトがお店のデータを使っています。";

const early = { id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 };
const company = view({
  stores: [store(1, "本店", [early]), store(2, "駅前店")],
  people: [person(1, "山田", 1)],
  duties: [duty(20, 1, 1, "2026-04-03")],
});
const worked = { storeId: 1, label: "個別", fromMin: 540, toMin: 1020, breakMin: 60, breakStartMin: 750 };
const report = {
  revision: 1,
  basis: "actual",
  days: [{ personId: 1, date: "2026-04-03", planned: [worked], blocks: [worked], recorded: false, actual: null, note: "" }],
  legal: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false },
  warnings: [],
  actualDays: 0,
};
const costs = { revision: 1, basis: "actual", staff: [], stores: [], total: 0, ratesUnset: [], wagesUnset: [] };
// What the store's own methods read inside the company, for the conditions and cost screens.
const reads: Record<string, unknown> = {
  get_store: company.stores[0].store,
  list_patterns: [early],
  list_coverage_groups: [],
  list_calendar: [],
  list_wishes: [],
  get_scheduling_rules: emptySchedulingRules,
  list_roles: [],
  list_staff: [],
  role_usage: { staff: 0, needs: 0, dayNeeds: 0, coverage: 0 },
  get_needs: [],
  get_need_override: [],
  get_legal_settings: {},
  build_plan_input: { days: [], needs: [] },
};
// Whether the company refuses every change from now on.
let refusing = false;

const settle = () => act(() => vi.advanceTimersByTimeAsync(50));
const type = (field: HTMLElement, value: string) => void fireEvent.change(field, { target: { value } });
const valueOf = (label: string) => screen.queryByLabelText<HTMLInputElement>(label)?.value;
const dialog = (name: string) => screen.queryByRole("dialog", { name });
const goOnQuestion = () => dialog(T.change.goOnTitle);
const boardCell = () => screen.getByRole("button", { name: B.cellLabel("山田", "2026-04-03", "本店") });
const refuseFromNow = () => void (refusing = true);

// Each thing company mode may hold unsaved: the tab it is on, what the page calls it, whether the store
// refused it or it was only typed, the dialog it is in (if any), how the user comes to hold it, and
// whether it is still held. `stays` is the company's own refusal of another tab and of another month,
// where it refuses rather than asks; `dropsTyped`, that leaving the tab drops it unasked.
interface Source {
  tab: CompanyTab;
  what: string;
  refused: boolean;
  dialog?: string;
  stays?: [string, string];
  dropsTyped?: boolean;
  hold: () => Promise<void>;
  held: () => boolean;
}

const helpTyped = async () => type(screen.getByLabelText(CT.help.defaultTravel), "45");
const personTyped = async () => {
  fireEvent.click(screen.getByText(S.edit));
  await settle();
  type(within(dialog(S.editorLabel)!).getByLabelText(S.name), "山田 花子");
};
const personEditor = (refused: boolean): Source => ({
  tab: "staff",
  what: S.held(false, "山田"),
  refused,
  dialog: S.editorLabel,
  hold: async () => {
    await personTyped();
    if (!refused) return;
    refuseFromNow();
    await pressOnceSeen(within(dialog(S.editorLabel)!).getByText(S.save));
  },
  held: () => screen.queryByDisplayValue("山田 花子") !== null,
});

const sources: Record<string, Source> = {
  "ヘルプの条件 typed": {
    tab: "help",
    what: F.tabs.help,
    refused: false,
    stays: [F.refuseHelpTab, F.refuseHelpMonth],
    hold: helpTyped,
    held: () => valueOf(CT.help.defaultTravel) === "45",
  },
  "ヘルプの条件 refused": {
    tab: "help",
    what: F.tabs.help,
    refused: true,
    stays: [F.refuseHelpTab, F.refuseHelpMonth],
    hold: async () => {
      await helpTyped();
      refuseFromNow();
      fireEvent.click(screen.getByText(CT.help.save));
    },
    held: () => valueOf(CT.help.defaultTravel) === "45",
  },
  "本部の作成条件 typed": {
    tab: "planning",
    what: F.tabs.planning,
    refused: false,
    stays: [F.refusePlanningTab, F.refusePlanningMonth],
    hold: async () => void fireEvent.click(screen.getByLabelText(CT.planning.enabled)),
    held: () => screen.queryByLabelText<HTMLInputElement>(CT.planning.enabled)?.checked === true,
  },
  "the cost card's PIN typed": {
    tab: "settings",
    what: C.costHeld("本店", C.pinField),
    refused: false,
    stays: [F.refuseCost, F.refuseCost],
    hold: async () => type(screen.getByLabelText(C.pinField), "2580"),
    held: () => valueOf(C.pinField) === "2580",
  },
  "the cost card's night hours refused": {
    tab: "settings",
    what: C.costHeld("本店", C.nightTitle),
    refused: true,
    stays: [F.refuseCost, F.refuseCost],
    hold: async () => {
      type(screen.getByLabelText(C.nightFromLabel), "21:00");
      refuseFromNow();
      fireEvent.click(screen.getByText(C.nightSave));
    },
    held: () => valueOf(C.nightFromLabel) === "21:00",
  },
  "the cost card's labour-law settings typed": {
    tab: "settings",
    what: C.costHeld("本店", T.legal.title),
    refused: false,
    stays: [F.refuseCost, F.refuseCost],
    hold: async () => type(screen.getByLabelText(T.legal.rateNight), "0.3"),
    held: () => valueOf(T.legal.rateNight) === "0.3",
  },
  "職員の条件 typed": personEditor(false),
  "職員の条件 refused": personEditor(true),
  "店舗を追加 typed": {
    tab: "stores",
    what: F.addHeld("三号店"),
    refused: false,
    dialog: F.addTitle,
    hold: async () => {
      fireEvent.click(screen.getByText(F.addStore));
      await settle();
      type(within(dialog(F.addTitle)!).getByLabelText(F.addName), "三号店");
    },
    held: () => screen.queryByDisplayValue("三号店") !== null,
  },
  "名簿 typed": {
    tab: "staff",
    what: S.pasteHeld,
    refused: false,
    dialog: S.pasteLabel,
    hold: async () => {
      fireEvent.click(screen.getByText(S.paste));
      await settle();
      type(screen.getByLabelText(S.pasteArea), "鈴木");
    },
    held: () => valueOf(S.pasteArea) === "鈴木",
  },
  "a duty changed": {
    tab: "stores",
    what: B.dutyHeld(false, "山田", "2026/04/03"),
    refused: false,
    dialog: B.editorLabel,
    hold: async () => {
      fireEvent.click(boardCell());
      await settle();
      await pressOnceSeen(within(dialog(B.dayLabel)!).getByText(B.moveDuty));
      await settle();
      type(within(dialog(B.editorLabel)!).getByLabelText(B.breakMin), "45");
    },
    held: () => dialog(B.editorLabel) !== null && valueOf(B.breakMin) === "45",
  },
  "a day's time wish typed": {
    tab: "stores",
    what: B.dayHeld("山田", "2026/04/03"),
    refused: false,
    dialog: B.dayLabel,
    hold: async () => {
      fireEvent.click(boardCell());
      await settle();
      await pressOnceSeen(within(dialog(B.dayLabel)!).getByText(B.timeWishToggle));
      type(within(dialog(B.dayLabel)!).getAllByLabelText(F.timeLabel)[0], "10:00");
    },
    held: () => dialog(B.dayLabel) !== null && screen.queryByDisplayValue("10:00") !== null,
  },
  "a day's work typed": {
    tab: "records",
    what: R.editorTitle("山田", "2026-04-03"),
    refused: false,
    dialog: R.editorLabel,
    stays: [F.refuseRecords, F.refuseRecords],
    hold: async () => {
      fireEvent.click(screen.getByRole("button", { name: R.cellLabel("山田", "2026-04-03", R.allStores) }));
      await settle();
      type(within(dialog(R.editorLabel)!).getByLabelText(R.note), "遅刻");
    },
    held: () => valueOf(R.note) === "遅刻",
  },
  "a wage typed": {
    tab: "records",
    what: W.editorTitle("山田"),
    refused: false,
    dialog: W.editorLabel,
    stays: [F.refuseRecords, F.refuseRecords],
    hold: async () => {
      fireEvent.click(screen.getByText(R.costButton));
      await settle();
      await pressOnceSeen(within(dialog(W.reportLabel)!).getByText(W.viewWages));
      await pressOnceSeen(within(dialog(W.reportLabel)!).getByRole("button", { name: W.editLabel("山田") }));
      await settle();
      type(within(dialog(W.editorLabel)!).getByLabelText(W.hourly + W.yenSuffix), "1200");
    },
    held: () => valueOf(W.hourly + W.yenSuffix) === "1200",
  },
  "a store's pattern row refused": {
    tab: "conditions",
    what: T.conditions.patternHeld("早番"),
    refused: true,
    hold: async () => {
      refuseFromNow();
      const name = screen.getByLabelText(`${T.conditions.colName} 1`);
      act(() => name.focus());
      type(name, "朝番");
      act(() => name.blur());
    },
    held: () => valueOf(`${T.conditions.colName} 1`) === "朝番",
  },
  "a store's お店のこと typed": {
    tab: "conditions",
    what: T.conditions.storeTitle,
    refused: false,
    dropsTyped: true,
    hold: async () => type(screen.getByLabelText(T.conditions.storeName), "本店・南口"),
    held: () => valueOf(T.conditions.storeName) === "本店・南口",
  },
};

// The company screen as the user has it, on the source's tab.
async function companyOn(tab: CompanyTab) {
  render(
    <>
      <CompanyScreen />
      <GoOnQuestion />
    </>,
  );
  await settle();
  await act(() => switchTab(tab));
  for (let i = 0; i < 4; i++) await settle();
}

// The ways out that are not the window's close nor the dialog's own, and whether each went, read from
// the page: a copy restored (which starts the page over), another tab, another month.
type Way = "restore" | "tab" | "month";
let restored = 0;
const ways: Record<Way, { go: string; run: () => Promise<unknown>; went: () => boolean }> = {
  restore: {
    go: T.change.replacements.restore.go,
    run: () =>
      replacingData("restore", async () => void restored++).catch((e: unknown) => {
        if (!(e instanceof ReplacingDeclined)) throw e;
      }),
    went: () => restored === 1,
  },
  tab: { go: T.change.leaving.tab, run: () => switchTab("issues"), went: () => companyStore.getState().tab === "issues" },
  month: { go: T.change.leaving.otherMonth, run: () => moveMonth(1), went: () => monthStore.getState().month === 5 },
};

// How the user leaves a dialog by itself: Escape, or a press beside its panel.
const leaveDialog = async (how: "escape" | "beside", name: string) => {
  if (how === "escape") fireEvent.keyDown(window, { key: "Escape" });
  else await pressOnceSeen(dialog(name)!);
  await settle();
};

beforeEach(() => {
  vi.useFakeTimers();
  refusing = false;
  restored = 0;
  monthStore.setState({ year: 2026, month: 4 });
  installFakeHost({
    company_command: (a) => {
      const method = (a.payload as { method?: string }).method ?? "";
      if (a.op === "snapshot") return company;
      if (a.op === "work_report") return report;
      if (a.op === "cost_report") return costs;
      if (a.op === "config" && method in reads) return { value: reads[method], revision: 1 };
      if (refusing) return Promise.reject(refusedAs(BUSY, "busy"));
      return a.op === "config" ? { value: null, revision: 1 } : company;
    },
    list_auto_backups: () => [],
    update_state: () => ({ current: "1.0.0", checkOn: false, lastChecked: null, found: null, shouldCheck: false, canInstall: false, blocked: null }),
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  storesAsStarted();
});

// Each thing company mode holds unsaved against each way out. The window's close names it in its
// words. A copy restored asks the one question, naming it; so does another tab or month, unless the
// company refuses to leave the tab (its own words, at the top) or the tab drops what was typed
// unasked. An editor dialog left by Escape or a press beside it asks in the staff editor's words. 戻る
// keeps it and does nothing; going on lets go of it and goes, once.
describe("what company mode holds unsaved, against each way out", () => {
  const cases = Object.entries(sources).flatMap(([name, s]) =>
    (["close", "restore", "tab", "month", ...(s.dialog ? (["escape", "beside"] as const) : [])] as const).map((way) => [name, way] as const),
  );

  it.each(cases)("%s, going by %s", async (name, way) => {
    const s = sources[name];
    await companyOn(s.tab);
    await s.hold();
    await settle();
    expect(s.held()).toBe(true);
    const named = [{ what: s.what, screen: F.tabs[s.tab], refused: s.refused }];

    if (way === "close") {
      let said: string | null = null;
      await act(async () => void (said = await leaveFields()));
      expect(said).toBe(s.refused ? T.change.refusedAtClose(named) : T.change.typedAtClose(named));
      expect(s.held()).toBe(true);
      return;
    }

    if (way === "escape" || way === "beside") {
      await leaveDialog(way, s.dialog!);
      const asked = dialog(T.confirm.title)!;
      expect(asked.textContent).toContain(s.refused ? T.check.refusedDiscard : T.check.discard);
      await pressOnceSeen(within(asked).getByRole("button", { name: T.confirm.cancel }));
      await settle();
      expect(dialog(T.confirm.title)).toBeNull();
      expect(s.held()).toBe(true);
      await leaveDialog(way, s.dialog!);
      await pressOnceSeen(within(dialog(T.confirm.title)!).getByRole("button", { name: T.confirm.close }));
      await settle();
      expect(dialog(s.dialog!)).toBeNull();
      expect(unsavedNow()).toEqual([]);
      return;
    }

    const { go, run, went } = ways[way];
    const stays = way === "restore" ? undefined : s.stays?.[way === "tab" ? 0 : 1];
    if (stays !== undefined || (way !== "restore" && s.dropsTyped)) {
      await act(run);
      await settle();
      expect(goOnQuestion()).toBeNull();
      expect(companyStore.getState().error).toBe(stays ?? "");
      expect(went()).toBe(stays === undefined);
      if (stays !== undefined) expect(s.held()).toBe(true);
      else expect(unsavedNow()).toEqual([]);
      return;
    }
    const first = run();
    await settle();
    expect(goOnQuestion()!.textContent).toContain(T.change.goOnBody(named, go));
    await pressOnceSeen(within(goOnQuestion()!).getByRole("button", { name: T.change.goBack }));
    await act(() => first);
    expect(went()).toBe(false);
    expect(s.held()).toBe(true);

    const second = run();
    await settle();
    await pressOnceSeen(within(goOnQuestion()!).getByRole("button", { name: T.change.goOn(go) }));
    await act(() => second);
    await settle();
    expect(went()).toBe(true);
    expect(unsavedNow()).toEqual([]);
    expect(s.held()).toBe(false);
  });
});

// A value typed back to what is stored is nothing typed: nothing is held, the foot of the screen says
// all is saved, and the dialog closes unasked.
describe("a value typed back to what is stored", () => {
  const footer = () => document.querySelector("footer")!.textContent;
  it.each<[string, CompanyTab, string | null, string, () => void, () => void]>([
    ["ヘルプの条件", "help", null, F.footHelp, () => type(screen.getByLabelText(CT.help.defaultTravel), "45"), () => type(screen.getByLabelText(CT.help.defaultTravel), "30")],
    ["本部の作成条件", "planning", null, F.footPlanning, () => fireEvent.click(screen.getByLabelText(CT.planning.enabled)), () => fireEvent.click(screen.getByLabelText(CT.planning.enabled))],
    ["the cost card's night hours", "settings", null, F.footCost, () => type(screen.getByLabelText(C.nightFromLabel), "21:00"), () => type(screen.getByLabelText(C.nightFromLabel), "22:00")],
    ["the cost card's PIN", "settings", null, F.footCost, () => type(screen.getByLabelText(C.pinField), "2580"), () => type(screen.getByLabelText(C.pinField), "")],
    ["職員の条件", "staff", S.editorLabel, F.footSaved, () => type(screen.getByLabelText(S.name), "山田 花子"), () => type(screen.getByLabelText(S.name), "山田")],
    ["a duty", "stores", B.editorLabel, F.footSaved, () => type(screen.getByLabelText(B.breakMin), "45"), () => type(screen.getByLabelText(B.breakMin), "60")],
  ])("%s", async (_, tab, dialogName, foot, typeIt, typeBack) => {
    await companyOn(tab);
    if (tab === "staff") fireEvent.click(screen.getByText(S.edit));
    if (tab === "stores") {
      fireEvent.click(boardCell());
      await settle();
      await pressOnceSeen(within(dialog(B.dayLabel)!).getByText(B.moveDuty));
    }
    await settle();
    typeIt();
    await settle();
    expect(unsavedNow().map((h) => h.what)).toHaveLength(1);
    expect(footer()).toContain(foot);
    typeBack();
    await settle();
    expect(unsavedNow()).toEqual([]);
    expect(footer()).toContain(F.footSaved);
    if (dialogName === null) return;
    fireEvent.keyDown(window, { key: "Escape" });
    await settle();
    expect(dialog(T.confirm.title)).toBeNull();
    expect(dialog(dialogName)).toBeNull();
  });
});
