import type {
  DateNeeds,
  NeedProfile,
  Role,
  SchedulingRules,
  StaffPair,
  Store,
  TimeNeed,
  TimeRange,
} from "../../../frame/records";
import { emptySchedulingRules } from "../../../frame/records";
import { hasWeekday, minutesText } from "../../../frame/time";

export type Week<T> = (T | null)[];

export interface PatternRule {
  patternId: number;
  breakStartMin: number | null;
  restAfter: "none" | "next_day" | "after_end";
}

export const MAX_RANGES = 12;

// Seven entries, the missing ones null.
export function normaliseWeek<T>(value: Week<T> | null | undefined): Week<T> {
  return Array.from({ length: 7 }, (_, d) => value?.[d] ?? null);
}

export function setWeekday<T>(value: Week<T> | null | undefined, weekday: number, entry: T | null): Week<T> {
  const week = normaliseWeek(value);
  week[weekday] = entry;
  return week;
}

// Options every 15 minutes; a value off that grid is added where it sorts.
export function quarterOptions(value: number, min = 0, max = 1440): number[] {
  const options: number[] = [];
  for (let m = min; m <= max; m += 15) options.push(m);
  if (!options.includes(value)) {
    options.push(value);
    options.sort((a, b) => a - b);
  }
  return options;
}

export function quarterLabel(minutes: number): string {
  return minutes === 1440 ? "24:00" : minutesText(minutes);
}

export function rangesText(ranges: TimeRange[]): string {
  return ranges.map((r) => quarterLabel(r.startMin) + "〜" + quarterLabel(r.endMin)).join(" ／ ");
}

export function rangeAfter(ranges: TimeRange[]): TimeRange {
  if (ranges.length === 0) return { startMin: 540, endMin: 1080 };
  const last = ranges[ranges.length - 1].endMin;
  return { startMin: Math.min(last + 60, 1425), endMin: Math.min(last + 240, 1440) };
}

export function needAfter(needs: TimeNeed[]): TimeNeed {
  if (needs.length === 0) return { startMin: 540, endMin: 1080, total: 1, roles: [] };
  const last = needs[needs.length - 1].endMin;
  return { startMin: Math.min(last, 1425), endMin: Math.min(last + 180, 1440), total: 1, roles: [] };
}

// A store-wide weekday: none when the store is shut that day, else its opening time capped at midnight.
export function storeCommonHours(store: Store | null): Week<TimeRange[]> {
  return Array.from({ length: 7 }, (_, d) => {
    if (!store || !hasWeekday(store.openWeekdays, d)) return [];
    return [{ startMin: store.openFrom ?? 0, endMin: Math.min(store.openTo ?? 1440, 1440) }];
  });
}

// A role's count replaced; zero drops it; the total never falls below the sum of the roles.
export function setRoleCount(need: TimeNeed, roleId: number, count: number): TimeNeed {
  const roles = (need.roles ?? []).filter((r) => r.roleId !== roleId);
  const at = (need.roles ?? []).findIndex((r) => r.roleId === roleId);
  if (count > 0) {
    const entry = { roleId, count };
    if (at >= 0) roles.splice(at, 0, entry);
    else roles.push(entry);
  }
  const sum = roles.reduce((s, r) => s + r.count, 0);
  return { ...need, roles, total: Math.max(need.total, sum) };
}

export function rolesOfNeed(need: TimeNeed, roles: Role[]): Role[] {
  return roles.filter((r) => r.active || (need.roles ?? []).some((n) => n.roleId === r.id));
}

export function clampCount(text: string, max: number): number {
  const n = Math.trunc(Number(text));
  if (!Number.isFinite(n)) return 0;
  return Math.max(0, Math.min(max, n));
}

export function weekdayNeedsStart(rules: SchedulingRules, common: Week<TimeRange[]>, weekday: number): TimeNeed[] {
  const own = normaliseWeek(rules.openingHours)[weekday];
  const ranges = own && own.length > 0 ? own : (common[weekday] ?? []);
  if (ranges.length === 0) return [{ startMin: 540, endMin: 1080, total: 1, roles: [] }];
  return ranges.map((r) => ({ startMin: r.startMin, endMin: r.endMin, total: 1, roles: [] }));
}

export function copyNeeds(needs: TimeNeed[]): TimeNeed[] {
  return needs.map((n) => ({ ...n, roles: (n.roles ?? []).map((r) => ({ ...r })) }));
}

export function applyToDate(list: DateNeeds[], date: string, profile: NeedProfile | null): DateNeeds[] {
  const entry: DateNeeds = {
    date,
    profileId: profile ? profile.id : null,
    profileName: profile ? profile.name : null,
    needs: profile ? copyNeeds(profile.needs) : [{ startMin: 540, endMin: 1080, total: 1, roles: [] }],
  };
  return [...list.filter((d) => d.date !== date), entry].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

// A UUID text; the page may run where randomUUID is not offered (not a secure context).
export function newProfileId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export function addPair(pairs: StaffPair[], a: number, b: number, sameDay: boolean): StaffPair[] | null {
  const [staffA, staffB] = a < b ? [a, b] : [b, a];
  if (pairs.some((p) => p.staffA === staffA && p.staffB === staffB)) return null;
  return [...pairs, { staffA, staffB, sameDay }];
}

// The edited rule goes to the end of the list, as the stored document keeps the latest edit last.
export function replaceRule(rules: PatternRule[], rule: PatternRule | null, patternId: number): PatternRule[] {
  const rest = rules.filter((r) => r.patternId !== patternId);
  return rule ? [...rest, rule] : rest;
}

export function shownRules(rules: SchedulingRules | null, draft: SchedulingRules | null): SchedulingRules {
  return draft ?? rules ?? emptySchedulingRules;
}

// A text of a value with its keys in one order, so that two values that say the same compare equal.
function canonical(value: unknown): string {
  return JSON.stringify(value, (_, v: unknown) =>
    v !== null && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))) : v,
  );
}

// The weekdays set back to the shop's common hours read as days never set.
function untilLastSet<T>(days: readonly (T | null)[]): (T | null)[] {
  const out = [...days];
  while (out.length > 0 && out[out.length - 1] === null) out.pop();
  return out;
}

// What the rules say, whatever way the editing came to it: a value typed back to what is stored is
// nothing typed.
function meaning(rules: SchedulingRules): string {
  return canonical({
    ...rules,
    openingHours: untilLastSet(rules.openingHours),
    weekdayNeeds: untilLastSet(rules.weekdayNeeds),
    patternRules: [...rules.patternRules].sort((a, b) => Number(a.patternId) - Number(b.patternId)),
  });
}

export function rulesChanged(rules: SchedulingRules | null, shown: SchedulingRules): boolean {
  return meaning(shown) !== meaning(rules ?? emptySchedulingRules);
}
