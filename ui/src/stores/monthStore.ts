import {
  buildPlanInput,
  clearWish,
  getSchedulingRules,
  getStore,
  listCalendar,
  listCoverageGroups,
  listPatterns,
  listWishes,
  saveCalendarDay,
  saveNeedOverride,
  saveNeeds,
  saveStore,
  setWish,
} from "../frame/commands";
import { failedLoad, loaded, LOADING, loadOf, reloading, type Load, type ViewLoad } from "../frame/load";
import type {
  CalendarDay,
  CoverageGroup,
  DayWish,
  NeedCell,
  PlanDay,
  PlanInput,
  SchedulingRules,
  ShiftPattern,
  Store,
} from "../frame/records";
import { dateText, daysInMonth, defaultMonth, hasWeekday, monthAfter, monthBefore, weekdayOf } from "../frame/time";
import { createStore } from "./createStore";

export interface MonthState {
  year: number;
  month: number;
  rules: SchedulingRules | null;
  schedulingDraft: SchedulingRules | null;
  setSchedulingDraft: (draft: SchedulingRules | null) => void;
  planDays: PlanDay[];
  store: Store | null;
  patterns: ShiftPattern[];
  coverage: CoverageGroup[];
  calendar: CalendarDay[];
  wishes: DayWish[];
  needByDay: number[];
  loaded: boolean;
  error: string | null;
  // The shop's records (store, patterns, coverage groups, rules) and the month's (calendar, wishes,
  // plan days and needs): each read, on its way, or failed. The month's is named by its month.
  shopStatus: Load<string>;
  monthStatus: Load<string>;

  load: () => Promise<void>;
  reloadMonth: () => Promise<void>;
  goPrevMonth: () => Promise<void>;
  goNextMonth: () => Promise<void>;
  saveStoreInfo: (store: Store) => Promise<void>;
  reloadPatterns: () => Promise<void>;
  reloadCoverage: () => Promise<void>;
  setDayKind: (date: string, kind: string, note: string) => Promise<void>;
  saveKindNeeds: (dayKind: string, cells: NeedCell[]) => Promise<void>;
  saveDayNeeds: (date: string, cells: NeedCell[]) => Promise<void>;
  needOf: (dayIndex: number) => number;
  days: () => number;
  dateOf: (dayIndex: number) => string;
  dayKindOf: (dayIndex: number) => string;
  wishOf: (staffId: number, dayIndex: number) => DayWish | undefined;
  isOpen: (dayIndex: number) => boolean;
  cycleRestWish: (staffId: number, dayIndex: number) => Promise<void>;
  setTimeWish: (staffId: number, dayIndex: number, fromMin: number, toMin: number) => Promise<void>;
  removeWish: (staffId: number, dayIndex: number) => Promise<void>;
}

function peakTotal(needs: { total: number }[]): number {
  return needs.reduce((max, n) => Math.max(max, n.total), 0);
}

// The needed headcount of each day, by the same rule the native side uses for a day's peak.
export function needsByDay(plan: PlanInput, rules: SchedulingRules | null): number[] {
  const r = rules ?? plan.rules ?? null;
  return plan.days.map((day, index) => {
    if (!day.open) return 0;
    const dated = r?.dateNeeds?.find((d) => d.date === day.date);
    if (dated) return peakTotal(dated.needs);
    const weekly = r?.weekdayNeeds?.[day.weekday];
    if (weekly !== undefined && weekly !== null) return peakTotal(weekly);
    return (plan.needs ?? []).filter((n) => n.day === index).reduce((sum, n) => sum + n.count, 0);
  });
}

// Deleted shift patterns are told to whoever keeps the month's saved shifts. That store reads this one
// and this one must not know it, so the app joins the two where it is put together (AppRoot). The
// answer is a failure text, or null.
type PatternsVanishedListener = (removed: ShiftPattern[]) => Promise<string | null>;
let patternsVanishedListener: PatternsVanishedListener = async () => null;

export function onPatternsVanished(listener: PatternsVanishedListener): void {
  patternsVanishedListener = listener;
}

// Who hears that the shop's conditions changed (its store record, patterns, roles, needs, coverage
// groups, calendar, rules, or labour-law settings with the night hours): what is drawn from them
// elsewhere, as the month's concerns, is read again. The app root joins it.
let conditionsChangedListener: () => void = () => undefined;

export function onConditionsChanged(listener: () => void): void {
  conditionsChangedListener = listener;
}

export function conditionsChanged(): void {
  conditionsChangedListener();
}

// The shop's records are one whole; the month's are named by their month.
export const SHOP_KEY = "shop";
export const monthKey = (year: number, month: number) => year + "-" + month;

const nextRestWish: Record<string, DayWish["kind"] | null> = {
  none: "prefer_rest",
  prefer_rest: "must_rest",
  must_rest: null,
  time: "prefer_rest",
};

export const monthStore = createStore<MonthState>((set, get) => {
  // Rest wishes are sent as fast as they are clicked, each shown at once. Where one is refused
  // while others are still on their way, what the store holds is no longer known on the page: the
  // month's wishes are read again once the last of them has answered.
  let wishWrites = 0;
  let wishClicks = 0;
  let wishesUnsure = false;

  const monthData = async () => {
    const { year, month } = get();
    const [calendar, wishes, plan] = await Promise.all([
      listCalendar(year, month),
      listWishes(year, month),
      buildPlanInput(year, month),
    ]);
    return { calendar, wishes, plan };
  };
  const shownKey = () => monthKey(get().year, get().month);
  // A wish's answer is taken only by the month it belongs to.
  const shows = (date: string) => shownKey() === monthKey(Number(date.slice(0, 4)), Number(date.slice(5, 7)));

  const rereadWishes = async (year: number, month: number) => {
    const key = monthKey(year, month);
    if (shownKey() !== key) return;
    try {
      const wishes = await listWishes(year, month);
      if (shownKey() === key) set({ wishes });
    } catch (e) {
      // Not known, so not shown: the month is told failed, with its retry.
      if (shownKey() === key) set({ monthStatus: failedLoad(e) });
    }
  };

  // A shop record read again after a change that was made: the change stands whatever the reading
  // does, so a failed reading is the shop's (told as failed, with a retry), never the change's.
  // Reading one record makes the shop read only where the rest was; otherwise all is read.
  const rereadShop = async <T>(read: () => Promise<T>, apply: (value: T) => Partial<MonthState>) => {
    if (get().shopStatus.kind !== "loaded") return get().load();
    try {
      const value = await read();
      set({ ...apply(value), shopStatus: loaded(SHOP_KEY) });
    } catch (e) {
      set({ shopStatus: failedLoad(e) });
    }
  };

  const replaceWish = (list: DayWish[], staffId: number, date: string, wish: DayWish | null) => {
    const at = list.findIndex((w) => w.staffId === staffId && w.date === date);
    if (at < 0) return wish ? [...list, wish] : list;
    return wish ? list.map((w, i) => (i === at ? wish : w)) : list.filter((_, i) => i !== at);
  };

  return {
    year: defaultMonth.year,
    month: defaultMonth.month,
    rules: null,
    schedulingDraft: null,
    setSchedulingDraft: (draft) => set({ schedulingDraft: draft }),
    planDays: [],
    store: null,
    patterns: [],
    coverage: [],
    calendar: [],
    wishes: [],
    needByDay: [],
    loaded: false,
    error: null,
    shopStatus: LOADING,
    monthStatus: LOADING,

    load: async () => {
      const { year, month } = get();
      const key = monthKey(year, month);
      set({ shopStatus: reloading(get().shopStatus, SHOP_KEY), monthStatus: reloading(get().monthStatus, key) });
      try {
        const [store, patterns, coverage, calendar, wishes, plan, rules] = await Promise.all([
          getStore(),
          listPatterns(),
          listCoverageGroups(),
          listCalendar(year, month),
          listWishes(year, month),
          buildPlanInput(year, month),
          getSchedulingRules(),
        ]);
        const shop = { store, patterns, coverage, rules, loaded: true, error: null, shopStatus: loaded(SHOP_KEY) };
        // The month's records of a month the user has already left are not this month's.
        if (shownKey() !== key) {
          set(shop);
          return;
        }
        set({
          ...shop,
          calendar,
          wishes,
          planDays: plan.days,
          needByDay: needsByDay(plan, rules),
          monthStatus: loaded(key),
        });
      } catch (e) {
        set({ loaded: true, shopStatus: failedLoad(e) });
        if (shownKey() === key) set({ monthStatus: failedLoad(e) });
      }
    },

    reloadMonth: async () => {
      const key = shownKey();
      set({ monthStatus: reloading(get().monthStatus, key) });
      try {
        const { calendar, wishes, plan } = await monthData();
        if (shownKey() !== key) return;
        set({
          calendar,
          wishes,
          planDays: plan.days,
          needByDay: needsByDay(plan, get().rules),
          error: null,
          monthStatus: loaded(key),
        });
      } catch (e) {
        if (shownKey() === key) set({ monthStatus: failedLoad(e) });
      }
    },

    goPrevMonth: async () => {
      const { year, month } = get();
      set(monthBefore(year, month));
      await get().reloadMonth();
    },

    goNextMonth: async () => {
      const { year, month } = get();
      set(monthAfter(year, month));
      await get().reloadMonth();
    },

    saveStoreInfo: async (store) => {
      await saveStore(store);
      await rereadShop(getStore, (store) => ({ store }));
      await get().reloadMonth();
    },

    reloadPatterns: async () => {
      const before = get().patterns;
      await rereadShop(listPatterns, (patterns) => ({ patterns }));
      const patterns = get().patterns;
      const gone = before.filter((p) => !patterns.some((q) => q.id === p.id));
      if (gone.length > 0) {
        // What was needed of a deleted pattern went with it, so each day's needed headcount may too.
        await get().reloadMonth();
        const failure = await patternsVanishedListener(gone);
        if (failure) set({ error: failure });
      }
    },

    reloadCoverage: async () => {
      await rereadShop(listCoverageGroups, (coverage) => ({ coverage }));
    },

    setDayKind: async (date, kind, note) => {
      await saveCalendarDay(date, kind, note);
      await get().reloadMonth();
    },

    // The needed headcount of each day is drawn from these: the month is read again with them.
    saveKindNeeds: async (dayKind, cells) => {
      await saveNeeds(dayKind, cells);
      await get().reloadMonth();
    },

    saveDayNeeds: async (date, cells) => {
      await saveNeedOverride(date, cells);
      await get().reloadMonth();
    },

    needOf: (dayIndex) => get().needByDay[dayIndex] ?? 0,
    days: () => daysInMonth(get().year, get().month),
    dateOf: (dayIndex) => dateText(get().year, get().month, dayIndex + 1),
    dayKindOf: (dayIndex) => {
      const date = get().dateOf(dayIndex);
      return get().calendar.find((c) => c.date === date)?.kind ?? "normal";
    },
    wishOf: (staffId, dayIndex) => {
      const date = get().dateOf(dayIndex);
      return get().wishes.find((w) => w.staffId === staffId && w.date === date);
    },
    isOpen: (dayIndex) => {
      const kind = get().dayKindOf(dayIndex);
      if (kind === "closed") return false;
      const { store, rules, year, month } = get();
      if (kind === "open" || !store) return true;
      const weekday = weekdayOf(year, month, dayIndex + 1);
      const hours = rules?.openingHours?.[weekday];
      if (hours !== undefined && hours !== null) return hours.length > 0;
      return hasWeekday(store.openWeekdays, weekday);
    },

    cycleRestWish: async (staffId, dayIndex) => {
      const { year, month } = get();
      const date = get().dateOf(dayIndex);
      const previous = get().wishes;
      const current = get().wishOf(staffId, dayIndex);
      const nextKind = nextRestWish[current?.kind ?? "none"];
      const wish: DayWish | null = nextKind ? { staffId, date, kind: nextKind, fromMin: null, toMin: null } : null;
      set({ wishes: replaceWish(previous, staffId, date, wish) });
      const click = ++wishClicks;
      wishWrites++;
      try {
        if (wish) await setWish(wish);
        else await clearWish(staffId, date);
      } catch (e) {
        // Alone on its way, and clicked last, the wish refused leaves the list as it was before it;
        // else the list is read again.
        if (wishWrites === 1 && click === wishClicks && !wishesUnsure) {
          if (shows(date)) set({ wishes: previous });
        } else {
          wishesUnsure = true;
        }
        throw e;
      } finally {
        wishWrites--;
        if (wishWrites === 0 && wishesUnsure) {
          wishesUnsure = false;
          await rereadWishes(year, month);
        }
      }
    },

    setTimeWish: async (staffId, dayIndex, fromMin, toMin) => {
      const date = get().dateOf(dayIndex);
      const wish: DayWish = { staffId, date, kind: "time", fromMin, toMin };
      await setWish(wish);
      if (shows(date)) set({ wishes: replaceWish(get().wishes, staffId, date, wish) });
    },

    removeWish: async (staffId, dayIndex) => {
      const date = get().dateOf(dayIndex);
      await clearWish(staffId, date);
      if (shows(date)) set({ wishes: replaceWish(get().wishes, staffId, date, null) });
    },
  };
});

// The shop's records as a view waits for them; reading again reads the month's too.
export function useShopLoad(): ViewLoad {
  const status = monthStore((s) => s.shopStatus);
  return { load: status, retry: () => monthStore.getState().load() };
}

// The month on screen as a view waits for it: the month's records with the shop's that they are
// read against (which days open, the patterns). Reading again reads what failed: the shop's with
// the month's, or the month's alone.
export function useMonthLoad(): ViewLoad {
  const shop = monthStore((s) => s.shopStatus);
  const status = monthStore((s) => s.monthStatus);
  const key = monthStore((s) => monthKey(s.year, s.month));
  const month = loadOf(status, key);
  return {
    load: shop.kind !== "loaded" ? shop : month,
    retry: () => {
      const m = monthStore.getState();
      return m.shopStatus.kind === "failed" ? m.load() : m.reloadMonth();
    },
  };
}
