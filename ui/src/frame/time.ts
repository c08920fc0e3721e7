import { T } from "../dictionary";

// Times are minutes from midnight; a shift that ends after midnight runs past 1440.

function clock(h: number, m: number): string {
  return h + ":" + String(m).padStart(2, "0");
}

export function minutesText(minutes: number | null | undefined): string {
  if (minutes === null || minutes === undefined) return "";
  if (minutes >= 1440) {
    const rest = minutes - 1440;
    return "翌" + clock(Math.floor(rest / 60), rest % 60);
  }
  return clock(Math.floor(minutes / 60), minutes % 60);
}

export function clockText(minutes: number): string {
  return (minutes >= 1440 ? "翌" : "") + clock(Math.floor(minutes / 60) % 24, minutes % 60);
}

export function durationText(minutes: number): string {
  const m = minutes % 60;
  return Math.floor(minutes / 60) + "時間" + (m !== 0 ? m + "分" : "");
}

const TIME_SHAPE = /^(\d{1,2}):(\d{2})$/;

export function parseTimeText(text: string): number | null {
  let rest = trimWhite(text);
  let base = 0;
  if (rest.startsWith("翌")) {
    base = 1440;
    rest = rest.slice(1);
  }
  const m = TIME_SHAPE.exec(rest);
  if (!m) return null;
  const hours = Number(m[1]);
  const mins = Number(m[2]);
  if (hours > 47 || mins > 59) return null;
  return base + hours * 60 + mins;
}

// String.prototype.trim covers the Unicode White_Space set the native side trims by, U+3000 included.
function trimWhite(text: string): string {
  return text.trim();
}

export interface Duty {
  fromMin: number;
  toMin: number;
  breakMin: number;
}

export function dutyMinutes(duty: Duty): number {
  return duty.toMin - duty.fromMin - duty.breakMin;
}

export function defaultBreakStart(start: number, end: number, breakMinutes: number): number {
  const half = Math.floor(Math.max(0, end - start - breakMinutes) / 30) * 15;
  return Math.max(start, Math.min(end - breakMinutes, start + half));
}

export function weekdayOf(year: number, month: number, day: number): number {
  let y = year;
  let m = month;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  const k = ((y % 100) + 100) % 100;
  const j = Math.floor(y / 100);
  const h = (day + Math.floor((13 * (m + 1)) / 5) + k + Math.floor(k / 4) + Math.floor(j / 4) + 5 * j) % 7;
  // Zeller counts 0 = Saturday; the page counts 0 = Sunday.
  return (h + 6) % 7;
}

export function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function daysInMonth(year: number, month: number): number {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return isLeapYear(year) ? 29 : 28;
  }
}

export function dateText(year: number, month: number, day: number): string {
  return String(year).padStart(4, "0") + "-" + String(month).padStart(2, "0") + "-" + String(day).padStart(2, "0");
}

export function weekdayLetter(year: number, month: number, dayIndex: number): string {
  return T.format.weekdays[weekdayOf(year, month, dayIndex + 1)];
}

export function dayLabel(year: number, month: number, dayIndex: number): string {
  return T.format.date(month, dayIndex + 1, weekdayLetter(year, month, dayIndex));
}

const DATE_SHAPE = /^(\d{4})-(\d{2})-(\d{2})$/;

export function dateWithWeekday(text: string): string {
  if (text === "") return "";
  const m = DATE_SHAPE.exec(text);
  if (!m) return text;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return T.format.date(mo, d, T.format.weekdays[weekdayOf(y, mo, d)]);
}

export interface YearMonth {
  year: number;
  month: number;
}

export function monthBefore(year: number, month: number): YearMonth {
  return month <= 1 ? { year: year - 1, month: 12 } : { year, month: month - 1 };
}

export function monthAfter(year: number, month: number): YearMonth {
  return month >= 12 ? { year: year + 1, month: 1 } : { year, month: month + 1 };
}

export const ALL_WEEKDAYS = 127;

export function hasWeekday(mask: number, weekday: number): boolean {
  return ((mask >> weekday) & 1) === 1;
}

export function toggleWeekday(mask: number, weekday: number): number {
  return mask ^ (1 << weekday);
}

const BIRTHDAY_SHAPE = /^(\d{4})-(\d{1,2})-(\d{1,2})$/;

export function ageOn(birthday: string | null | undefined, today: Date): number | null {
  if (!birthday) return null;
  const m = BIRTHDAY_SHAPE.exec(birthday);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return null;
  const tm = today.getMonth() + 1;
  const td = today.getDate();
  let age = today.getFullYear() - y;
  if (tm < mo || (tm === mo && td < d)) age -= 1;
  return age >= 0 && age <= 129 ? age : null;
}

export function patternColorIndex(patternId: number): 1 | 2 | 3 {
  const r = ((patternId % 3) + 3) % 3;
  return r === 0 ? 3 : (r as 1 | 2);
}

export function monthAfterToday(today: Date): YearMonth {
  return monthAfter(today.getFullYear(), today.getMonth() + 1);
}

// Fixed when the page loads: the month on screen starts here whatever the clock does later.
export const defaultMonth: YearMonth = monthAfterToday(new Date());
