import { T } from "../../dictionary";
import { CT } from "../../dictionary/company";
import { setCommandInterceptor } from "../../frame/bridge";
import { companyCommand, openManual, storeMethodCommands } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { goOnWithout, nothingHeldGoing } from "../../frame/goOnWithout";
import { failedLoad, loaded, LOADING, loadOf, reloading, type Load, type ViewLoad } from "../../frame/load";
import { unsavedNow, type Held, type Way } from "../../frame/unsaved";
import { monthKey, monthStore } from "../../stores/monthStore";
import { staffStore } from "../../stores/staffStore";
import { createStore } from "../../stores/createStore";
import { RULES_TITLE } from "../conditions/rules/rulesHeld";
import type { CompanyView, ConfigReply } from "./types";

export type CompanyTab = "stores" | "people" | "staff" | "conditions" | "help" | "planning" | "records" | "issues" | "settings";

export const TABS: CompanyTab[] = ["stores", "people", "staff", "conditions", "help", "planning", "records", "issues", "settings"];

export interface CompanyState {
  tab: CompanyTab;
  view: CompanyView | null;
  // The view of the month on screen: read (named by its month), on its way, or failed. A view of
  // another month, or one that a later read failed to renew, is never shown for this one.
  viewStatus: Load<string>;
  selected: number[];
  settingsStore: number;
  busy: boolean;
  error: string;
  notice: string;
  revision: number;
  conditionsLoaded: boolean;
}

const initial: CompanyState = {
  tab: "stores",
  view: null,
  viewStatus: LOADING,
  selected: [],
  settingsStore: 1,
  busy: false,
  error: "",
  notice: "",
  revision: 0,
  conditionsLoaded: false,
};

export const companyStore = createStore<CompanyState>(() => ({ ...initial }));

export function resetCompany(): void {
  companyStore.setState({ ...initial }, true);
  loadSeq = 0;
  chain = Promise.resolve();
}

function shownMonth() {
  const { year, month } = monthStore.getState();
  return { year, month };
}

// The selection keeps what the user chose as long as those stores exist; an empty one falls back
// to the first four stores of the view.
export function nextSelection(previous: readonly number[], view: CompanyView): number[] {
  const ids = new Set(view.stores.map((s) => s.id));
  const kept = previous.filter((id) => ids.has(id));
  return kept.length > 0 ? kept : view.stores.slice(0, 4).map((s) => s.id);
}

// The store the conditions and cost screens edit must be one of the company's stores; when it is gone
// (or store 1 never existed) the first store takes its place, so no screen edits a store it does not show.
export function settingsStoreIn(current: number, view: CompanyView): number {
  if (view.stores.some((s) => s.id === current) || view.stores.length === 0) return current;
  return view.stores[0].id;
}

let loadSeq = 0;

// A load answers the document as it stood when the load was sent; a change answered meanwhile (an
// operation or a store method's write) is newer, so every load still on its way is dropped.
function dropLoadsInFlight(): void {
  loadSeq += 1;
}

// A later load makes the replies of earlier ones worthless.
export async function loadView(): Promise<void> {
  const mine = ++loadSeq;
  const { year, month } = shownMonth();
  const key = monthKey(year, month);
  companyStore.setState((s) => ({ viewStatus: reloading(s.viewStatus, key) }));
  let reply: CompanyView;
  try {
    reply = (await companyCommand("snapshot", year, month)) as CompanyView;
  } catch (e) {
    if (mine === loadSeq) companyStore.setState({ viewStatus: failedLoad(e) });
    throw e;
  }
  if (mine !== loadSeq) return;
  companyStore.setState((s) => ({
    revision: reply.revision,
    view: reply,
    viewStatus: loaded(key),
    selected: nextSelection(s.selected, reply),
    settingsStore: settingsStoreIn(s.settingsStore, reply),
  }));
}

// Loading on opening and on a change of month shows the busy state; its failure is the view's, told
// in the view's place with a retry.
export async function loadWithBusy(): Promise<void> {
  companyStore.setState({ busy: true, error: "" });
  try {
    await loadView();
  } catch {
    // Told by the view's load.
  } finally {
    companyStore.setState({ busy: false });
  }
}

// The company's view of the month on screen as the screen waits for it.
export function useCompanyViewLoad(): ViewLoad {
  const status = companyStore((s) => s.viewStatus);
  const key = monthStore((s) => monthKey(s.year, s.month));
  return { load: loadOf(status, key), retry: loadWithBusy };
}

// Every store method call waits for the one before it, so that each carries the revision the
// previous write produced.
let chain: Promise<unknown> = Promise.resolve();

function configCall(method: string, args: Record<string, unknown> | undefined): Promise<unknown> {
  const run = async () => {
    const { year, month } = shownMonth();
    const { settingsStore, revision } = companyStore.getState();
    const reply = (await companyCommand("config", year, month, { storeId: settingsStore, method, args: args ?? {} }, revision)) as ConfigReply;
    if (reply.revision !== revision) dropLoadsInFlight();
    companyStore.setState({ revision: reply.revision });
    return reply.value;
  };
  const pending = chain.then(run);
  chain = pending.catch(() => undefined);
  return pending;
}

export function installInterceptor(): void {
  setCommandInterceptor((name, args) => (storeMethodCommands.has(name) ? configCall(name, args) : null));
}

export function removeInterceptor(): void {
  setCommandInterceptor(null);
}

// One operation of the company: waits for pending store method calls, sends the revision of the last
// reply and takes the new view. A failure is shown at the top and handed on to the caller.
export async function runOp(op: string, payload: Record<string, unknown> = {}): Promise<CompanyView> {
  companyStore.setState({ busy: true, error: "", notice: "" });
  try {
    await chain;
    const { year, month } = shownMonth();
    const reply = (await companyCommand(op, year, month, payload, companyStore.getState().revision)) as CompanyView;
    dropLoadsInFlight();
    companyStore.setState((s) => ({
      revision: reply.revision,
      view: reply,
      viewStatus: loaded(monthKey(year, month)),
      notice: typeof reply.notice === "string" && reply.notice !== "" ? reply.notice : s.notice,
    }));
    return reply;
  } catch (e) {
    companyStore.setState({ error: errorText(e) });
    throw e;
  } finally {
    companyStore.setState({ busy: false });
  }
}

// Whether anything is held unsaved on a tab: each tab is the screen its parts report on.
export const heldOn = (held: readonly Held[], tab: CompanyTab) => held.some((h) => h.screen === CT.frame.tabs[tab]);

// Whether the working copy of the store's rules (the conditions tab's) holds a change.
export const rulesHeld = (held: readonly Held[]) => held.some((h) => h.what === RULES_TITLE);

// What keeps the user on the current tab, in the order the checks are made, from what is held
// unsaved at the press; null lets the change go on (asking first about what it would drop).
export function tabRefusal(tab: CompanyTab, target: CompanyTab, held: readonly Held[]): string | null {
  const leaving = target !== tab;
  if (heldOn(held, "records")) return CT.frame.refuseRecords;
  if (heldOn(held, "settings")) return CT.frame.refuseCost;
  if (heldOn(held, "help") && leaving) return CT.frame.refuseHelpTab;
  if (heldOn(held, "planning") && leaving) return CT.frame.refusePlanningTab;
  if (tab === "conditions" && rulesHeld(held) && leaving) return CT.frame.refuseConditionsTab;
  return null;
}

export function monthRefusal(held: readonly Held[]): string | null {
  if (heldOn(held, "records")) return CT.frame.refuseRecords;
  if (heldOn(held, "settings")) return CT.frame.refuseCost;
  if (heldOn(held, "help")) return CT.frame.refuseHelpMonth;
  if (heldOn(held, "planning")) return CT.frame.refusePlanningMonth;
  if (rulesHeld(held)) return CT.frame.refuseConditionsMonth;
  return null;
}

// The neighbouring month, or null when it leaves the years the company command accepts.
export function stepMonth(year: number, month: number, delta: -1 | 1): { year: number; month: number } | null {
  let y = year;
  let m = month + delta;
  if (m < 1) {
    m = 12;
    y -= 1;
  } else if (m > 12) {
    m = 1;
    y += 1;
  }
  return y >= 2000 && y <= 2100 ? { year: y, month: m } : null;
}

// Leaves the tab shown, once the user has chosen to go on without what it would drop.
async function leaveTab(go: string): Promise<boolean> {
  const way: Way = { to: "screen", from: CT.frame.tabs[companyStore.getState().tab] };
  return nothingHeldGoing(way) || (await goOnWithout(way, go));
}

export async function switchTab(target: CompanyTab): Promise<void> {
  const s = companyStore.getState();
  if (s.busy) return;
  const refusal = tabRefusal(s.tab, target, unsavedNow());
  if (refusal !== null) {
    companyStore.setState({ error: refusal });
    return;
  }
  if (target !== s.tab && !(await leaveTab(T.change.leaving.tab))) return;
  companyStore.setState({ tab: target, error: "" });
  // A failure is the view's, told in its place.
  await loadView().catch(() => undefined);
}

// Another month drops what the tab shown holds, as leaving it does.
export async function moveMonth(delta: -1 | 1): Promise<void> {
  if (companyStore.getState().busy) return;
  const refusal = monthRefusal(unsavedNow());
  if (refusal !== null) {
    companyStore.setState({ error: refusal });
    return;
  }
  const { year, month } = monthStore.getState();
  const next = stepMonth(year, month, delta);
  if (next === null || !(await leaveTab(T.change.leaving.otherMonth))) return;
  monthStore.setState(next);
}

// The single-store conditions screens read the chosen store through the interceptor; their stores
// start empty for every store and month so nothing of another store shows meanwhile.
export async function loadConditionsData(): Promise<void> {
  companyStore.setState({ conditionsLoaded: false });
  monthStore.setState({ loaded: false, store: null, schedulingDraft: null, rules: null, error: null, shopStatus: LOADING, monthStatus: LOADING });
  staffStore.setState({ loaded: false, loading: false, error: null, status: LOADING });
  await Promise.all([monthStore.getState().load(), staffStore.getState().load()]);
  companyStore.setState({ conditionsLoaded: true });
}

export async function showManual(): Promise<void> {
  try {
    await openManual("company");
  } catch (e) {
    companyStore.setState({ error: errorText(e) });
  }
}

// Reloading the view is what every save of a single-store screen inside the company asks for; a
// failure is the view's, told in its place.
export const reloadView = () => loadView().catch(() => undefined);
