import { checkPin, clearActual, legalReport, listActual, setActual, workReport } from "../frame/commands";
import { failedLoad, loaded, LOADING, loadOf, reloading, type Load, type ViewLoad } from "../frame/load";
import type { ActualWork, LegalReport, WorkReport } from "../frame/records";
import { createStore } from "./createStore";
import { monthKey, monthStore } from "./monthStore";

// How long a correct cost PIN keeps the costs open.
export const UNLOCK_MS = 15 * 60 * 1000;

export type Basis = "plan" | "actual";

export interface RecordsState {
  basis: Basis;
  report: WorkReport | null;
  // The plan-basis report; the same object as `report` while the basis is "plan".
  planReport: WorkReport | null;
  legal: LegalReport | null;
  actuals: ActualWork[];
  // The reports on screen: read (named by their month and basis), on their way, or failed.
  status: Load<string>;
  unlockedUntil: number;

  setBasis: (basis: Basis) => void;
  load: (year: number, month: number) => Promise<void>;
  saveActual: (year: number, month: number, actual: ActualWork) => Promise<void>;
  resetActual: (year: number, month: number, staffId: number, date: string) => Promise<void>;
  actualOf: (staffId: number, date: string) => ActualWork | undefined;
  isUnlocked: (now?: number) => boolean;
  unlock: (pin: string) => Promise<boolean>;
  touch: (now?: number) => void;
  lock: () => void;
}

export const reportKey = (year: number, month: number, basis: Basis) => monthKey(year, month) + "-" + basis;

// At most one expiry timer: the costs lock again by themselves when the unlock runs out.
let expiry: ReturnType<typeof setTimeout> | null = null;
// Counts loads, so that only the latest one's replies are kept.
let loads = 0;

export const recordsStore = createStore<RecordsState>((set, get) => {
  const armExpiry = () => {
    if (expiry !== null) clearTimeout(expiry);
    expiry = null;
    const left = get().unlockedUntil - Date.now();
    if (left <= 0) return;
    expiry = setTimeout(() => {
      expiry = null;
      set({ unlockedUntil: 0 });
    }, left);
  };

  const openFor = (now: number) => {
    set({ unlockedUntil: now + UNLOCK_MS });
    armExpiry();
  };

  return {
    basis: "actual",
    report: null,
    planReport: null,
    legal: null,
    actuals: [],
    status: LOADING,
    unlockedUntil: 0,

    setBasis: (basis) => set({ basis }),

    load: async (year, month) => {
      const { basis } = get();
      const ticket = ++loads;
      const key = reportKey(year, month, basis);
      set({ status: reloading(get().status, key) });
      try {
        const [report, plan, actuals, legal] = await Promise.all([
          workReport(year, month, basis),
          basis === "plan" ? Promise.resolve(null) : workReport(year, month, "plan"),
          listActual(year, month),
          legalReport(year, month, basis),
        ]);
        // A reply overtaken by a later load (another month or basis) is dropped.
        if (ticket === loads) set({ report, planReport: plan ?? report, actuals, legal, status: loaded(key) });
      } catch (e) {
        // The reports of another month or basis, or from before a change, are not shown for these.
        if (ticket === loads) set({ status: failedLoad(e) });
      }
    },

    saveActual: async (year, month, actual) => {
      await setActual(actual);
      await get().load(year, month);
    },

    resetActual: async (year, month, staffId, date) => {
      await clearActual(staffId, date);
      await get().load(year, month);
    },

    actualOf: (staffId, date) => get().actuals.find((a) => a.staffId === staffId && a.date === date),

    isUnlocked: (now = Date.now()) => now < get().unlockedUntil,

    unlock: async (pin) => {
      const ok = (await checkPin(pin)) === true;
      if (ok) openFor(Date.now());
      return ok;
    },

    touch: (now = Date.now()) => {
      if (get().isUnlocked(now)) openFor(now);
    },

    lock: () => {
      if (expiry !== null) clearTimeout(expiry);
      expiry = null;
      set({ unlockedUntil: 0 });
    },
  };
});

// The month's reports on screen, for the basis chosen, as a view waits for them.
export function useRecordsLoad(): ViewLoad {
  const status = recordsStore((s) => s.status);
  const basis = recordsStore((s) => s.basis);
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  return { load: loadOf(status, reportKey(year, month, basis)), retry: () => recordsStore.getState().load(year, month) };
}
