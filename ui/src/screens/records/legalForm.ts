import { T } from "../../dictionary";
import type { LegalSettings } from "../../frame/records";

// The labour-law settings as the card edits them: each table key holds a text, or null.
export const LEGAL_KEYS = [
  "daily_limit_min",
  "weekly_limit_min",
  "special_workplace",
  "week_start",
  "break_th1_min",
  "break_need1_min",
  "break_th2_min",
  "break_need2_min",
  "holiday_per_week",
  "legal_holiday_weekday",
  "night_from_min",
  "night_to_min",
  "has_36",
  "ot_month_limit_min",
  "ot_year_limit_min",
  "ot_month_over_count",
  "ot_year_start_month",
  "special_clause",
  "ot_year_special_min",
  "total_month_limit_min",
  "total_avg_limit_min",
  "total_avg_months",
  "ot_over_threshold_min",
  "rate_overtime",
  "rate_overtime_over",
  "rate_night",
  "rate_holiday",
  "minor_age",
  "flex_work",
] as const;

export type LegalKey = (typeof LEGAL_KEYS)[number];
export type LegalValues = Record<string, string | null>;

export const HOUR_KEYS: ReadonlySet<string> = new Set([
  "daily_limit_min",
  "weekly_limit_min",
  "ot_month_limit_min",
  "ot_year_limit_min",
  "ot_year_special_min",
  "total_month_limit_min",
  "total_avg_limit_min",
  "ot_over_threshold_min",
]);

const RATE_KEYS: ReadonlySet<string> = new Set(["rate_overtime", "rate_overtime_over", "rate_night", "rate_holiday"]);
const FLAG_KEYS: ReadonlySet<string> = new Set(["special_workplace", "has_36", "special_clause", "flex_work"]);

export function camelKey(key: string): string {
  return key.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase());
}

// The reply of get_legal_settings, keyed by table key, every value as text.
export function valuesFromSettings(settings: LegalSettings): LegalValues {
  const values: LegalValues = {};
  for (const key of LEGAL_KEYS) {
    const v = settings[camelKey(key)];
    if (v === null || v === undefined) values[key] = null;
    else if (v === true) values[key] = "1";
    else if (v === false) values[key] = "0";
    else values[key] = String(v);
  }
  return values;
}

// Full-width digits and points become ASCII, white space goes; empty reads as null.
export function readNumber(text: string | null): number | null {
  if (text === null) return null;
  const ascii = text
    .replace(/[０-９]/g, (d) => String.fromCharCode(d.charCodeAt(0) - 0xfee0))
    .replace(/[．。]/g, ".")
    .replace(/\s/g, "");
  if (ascii === "") return null;
  const n = Number(ascii);
  return Number.isFinite(n) ? n : null;
}

export function labelOf(key: string): string {
  switch (key) {
    case "daily_limit_min":
      return T.legal.dailyLimit;
    case "weekly_limit_min":
      return T.legal.weeklyLimit;
    case "week_start":
      return T.legal.weekStart;
    case "holiday_per_week":
      return T.legal.holidayPerWeek;
    case "legal_holiday_weekday":
      return T.legal.legalHolidayWeekday;
    case "ot_month_limit_min":
      return T.legal.otMonthLimit;
    case "ot_year_limit_min":
      return T.legal.otYearLimit;
    case "ot_month_over_count":
      return T.legal.otMonthOverCount;
    case "ot_year_start_month":
      return T.legal.otYearStart;
    case "ot_year_special_min":
      return T.legal.otYearSpecial;
    case "total_month_limit_min":
      return T.legal.totalMonthLimit;
    case "total_avg_limit_min":
      return T.legal.totalAvgLimit;
    case "ot_over_threshold_min":
      return T.legal.otOverThreshold;
    case "rate_overtime":
      return T.legal.rateOvertime;
    case "rate_overtime_over":
      return T.legal.rateOvertimeOver;
    case "rate_night":
      return T.legal.rateNight;
    case "rate_holiday":
      return T.legal.rateHoliday;
    case "minor_age":
      return T.legal.minorAge;
    case "night_from_min":
    case "night_to_min":
      return T.settings.nightTitle;
    default:
      return T.legal.title;
  }
}

// The hour field's text: what is being typed, else the stored minutes as hours.
export function hourFieldText(values: LegalValues, pending: Record<string, string>, key: string): string {
  if (key in pending) return pending[key];
  const minutes = readNumber(values[key] ?? null) ?? 0;
  return String(minutes / 60);
}

// A keystroke in an hour field: the text stays pending, and a readable one sets the minutes at once.
export function typeHours(values: LegalValues, pending: Record<string, string>, key: string, text: string) {
  const nextPending = { ...pending, [key]: text };
  const hours = readNumber(text);
  const nextValues = hours !== null && hours >= 0 ? { ...values, [key]: String(Math.round(hours * 60)) } : values;
  return { values: nextValues, pending: nextPending };
}

// Whether two stored values show the same: as texts (nothing is shown as an empty field), or as the
// same number.
function sameValue(a: string | null, b: string | null): boolean {
  if ((a ?? "") === (b ?? "")) return true;
  const x = readNumber(a);
  return x !== null && x === readNumber(b);
}

// Whether the card shows other than what is stored: a value typed back to the stored one (or an hour
// typed as the same minutes) is nothing typed; an hour that does not read as one is.
export function legalTyped(values: LegalValues, snapshot: LegalValues, pending: Record<string, string>): boolean {
  const unread = Object.values(pending).some((text) => {
    const hours = readNumber(text);
    return hours === null || hours < 0;
  });
  return unread || LEGAL_KEYS.some((key) => !sameValue(values[key] ?? null, snapshot[key] ?? null));
}

export type SaveBuild = { pairs: [string, string | null][] } | { error: string };

// The pairs a save sends: only the changed settings, each read as the number it must be.
export function buildPairs(values: LegalValues, snapshot: LegalValues, pending: Record<string, string>): SaveBuild {
  for (const [key, text] of Object.entries(pending)) {
    if (!(LEGAL_KEYS as readonly string[]).includes(key)) continue;
    const n = readNumber(text);
    if (n === null || n < 0) return { error: T.settingsInput.numberShape(labelOf(key)) };
  }
  const pairs: [string, string | null][] = [];
  for (const key of LEGAL_KEYS) {
    const value = values[key] ?? null;
    if (value === (snapshot[key] ?? null)) continue;
    if (value === null || FLAG_KEYS.has(key)) {
      pairs.push([key, value]);
      continue;
    }
    const n = readNumber(value);
    if (n === null || n < 0 || (!RATE_KEYS.has(key) && !Number.isInteger(n))) {
      return { error: T.settingsInput.numberShape(labelOf(key)) };
    }
    pairs.push([key, String(n)]);
  }
  return { pairs };
}
