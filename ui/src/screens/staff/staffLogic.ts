import { T } from "../../dictionary";
import type { Assignment, Staff, StaffInput, TimeRange, WeeklyHours } from "../../frame/records";
import { ageOn, daysInMonth, hasWeekday, minutesText, parseTimeText } from "../../frame/time";

export interface DateParts {
  year: string;
  month: string;
  day: string;
}

export const noDate: DateParts = { year: "", month: "", day: "" };

const STORED_DATE = /^(\d{4})-(\d{1,2})-(\d{1,2})$/;

// Month and day lose their leading zeros so that the boxes show what a person would type.
export function splitDate(text: string | null | undefined): DateParts {
  const m = text ? STORED_DATE.exec(text) : null;
  if (!m) return noDate;
  return { year: m[1], month: String(Number(m[2])), day: String(Number(m[3])) };
}

const DIGITS = /^\d+$/;

// "" when every part is empty, the date text when the parts name a real day, null when they do not.
export function composeDate(parts: DateParts): string | null | "" {
  const [y, m, d] = [parts.year.trim(), parts.month.trim(), parts.day.trim()];
  if (y === "" && m === "" && d === "") return "";
  if (![y, m, d].every((p) => DIGITS.test(p))) return null;
  const [year, month, day] = [Number(y), Number(m), Number(d)];
  if (year < 1900 || year > 2200 || month < 1 || month > 12) return null;
  if (day < 1 || day > daysInMonth(year, month)) return null;
  return String(year).padStart(4, "0") + "-" + String(month).padStart(2, "0") + "-" + String(day).padStart(2, "0");
}

export function ageFromParts(parts: DateParts, today: Date): number | null {
  const date = composeDate(parts);
  return date ? ageOn(date, today) : null;
}

// Empty means no value; anything else is read as a number, whole or not (checked on save).
export function numberFromText(text: string): number | null {
  const t = text.trim();
  if (t === "") return null;
  return Number(t);
}

export function numberToText(value: number | null | undefined): string {
  return value === null || value === undefined ? "" : String(value);
}

export const NUMBER_FIELDS = [
  "desiredDays",
  "desiredHours",
  "maxConsecutive",
  "hourlyWage",
  "monthlyWage",
  "commuteFee",
  "allowance",
] as const;
export type NumberField = (typeof NUMBER_FIELDS)[number];

export interface EditorTexts {
  birthday: DateParts;
  startedOn: DateParts;
  from: string;
  to: string;
}

// The checks of saving, in order: the first failure's text, or the input to send.
export function checkStaff(work: StaffInput, texts: EditorTexts): { error: string } | { input: StaffInput } {
  const birthday = composeDate(texts.birthday);
  if (birthday === null) return { error: T.check.badBirthday };
  const startedOn = composeDate(texts.startedOn);
  if (startedOn === null) return { error: T.check.badStartedOn };
  const times: (number | null)[] = [];
  for (const text of [texts.from, texts.to]) {
    if (text.trim() === "") {
      times.push(null);
      continue;
    }
    const parsed = parseTimeText(text);
    if (parsed === null) return { error: T.check.timeShape };
    times.push(parsed);
  }
  for (const field of NUMBER_FIELDS) {
    const v = work[field];
    if (v !== null && !(Number.isFinite(v) && Number.isInteger(v))) return { error: T.check.wholeNumber };
  }
  return {
    input: {
      ...work,
      name: work.name.trim(),
      birthday: birthday === "" ? null : birthday,
      startedOn: startedOn === "" ? null : startedOn,
      availableFrom: times[0],
      availableTo: times[1],
    },
  };
}

// Days of the month on which the member has a shift (a rest mark is no shift).
export function shiftDays(assignments: Assignment[], staffId: number | null): number {
  if (staffId === null) return 0;
  return assignments.filter((a) => a.staffId === staffId && a.kind !== "rest").length;
}

export function editorTextsOf(member: StaffInput): EditorTexts {
  return {
    birthday: splitDate(member.birthday),
    startedOn: splitDate(member.startedOn),
    from: minutesText(member.availableFrom),
    to: minutesText(member.availableTo),
  };
}

// Weekdays a member can come: the common mask, overridden by each weekday that has its own hours.
export function weekdayMask(member: Pick<Staff, "availableWeekdays" | "weeklyHours">): number {
  let mask = member.availableWeekdays;
  const weekly = member.weeklyHours;
  if (!weekly) return mask;
  weekly.forEach((entry, weekday) => {
    if (entry === null || entry === undefined || weekday > 6) return;
    mask = entry.length > 0 ? mask | (1 << weekday) : mask & ~(1 << weekday);
  });
  return mask;
}

export function hasOwnWeekly(weekly: WeeklyHours | undefined): boolean {
  return !!weekly && weekly.some((entry) => entry !== null && entry !== undefined);
}

// The hours a weekday falls back to when the member's weekly frame leaves it to the common setting.
export function staffCommonHours(member: StaffInput, from: string, to: string): (TimeRange[] | null)[] {
  const start = parseTimeText(from) ?? 0;
  const end = Math.min(parseTimeText(to) ?? 1440, 1440);
  return Array.from({ length: 7 }, (_, d) =>
    hasWeekday(member.availableWeekdays, d) ? [{ startMin: start, endMin: end }] : [],
  );
}

export function wageText(member: Pick<Staff, "hourlyWage" | "monthlyWage">): string {
  if (member.hourlyWage !== null) return T.format.yen(member.hourlyWage);
  if (member.monthlyWage !== null) return T.format.yen(member.monthlyWage);
  return T.staff.none;
}

export function savedToast(status: string, includeRetired: boolean): string {
  return status === "active" || includeRetired ? T.staffForm.saved : T.staffForm.savedHidden;
}

// Whether the dialog holds anything not yet saved: compared as the JSON texts of what was opened.
export function differs(a: { work: StaffInput; texts: EditorTexts }, b: { work: StaffInput; texts: EditorTexts }) {
  return JSON.stringify(a) !== JSON.stringify(b);
}
