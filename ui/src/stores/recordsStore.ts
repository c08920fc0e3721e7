import { checkPin, clearActual, legalReport, listActual, setActual, workReport } from "../frame/commands";
import type { ActualWork, LegalReport, WorkReport } from "../frame/records";
import { createStore } from "./createStore";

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
  loading: boolean;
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
    loading: false,
    unlockedUntil: 0,

    setBasis: (basis) => set({ basis }),

    load: async (year, month) => {
      const { basis } = get();
      const ticket = ++loads;
      set({ loading: true });
      try {
        const [report, plan, actuals, legal] = await Promise.all([
          workReport(year, month, basis),
          basis === "plan" ? Promise.resolve(null) : workReport(year, month, "plan"),
          listActual(year, month),
          legalReport(year, month, basis),
        ]);
        // A reply overtaken by a later load (another month or basis) is dropped.
        if (ticket === loads) set({ report, planReport: plan ?? report, actuals, legal });
      } finally {
        if (ticket === loads) set({ loading: false });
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
