import { describe, expect, it } from "vitest";
import {
  ageOn,
  clockText,
  dateText,
  dateWithWeekday,
  dayLabel,
  daysInMonth,
  defaultBreakStart,
  durationText,
  hasWeekday,
  isLeapYear,
  minutesText,
  monthAfter,
  monthAfterToday,
  monthBefore,
  parseTimeText,
  patternColorIndex,
  toggleWeekday,
  weekdayLetter,
  weekdayOf,
} from "./time";

describe("time texts", () => {
  it.each([
    [null, ""],
    [0, "0:00"],
    [540, "9:00"],
    [605, "10:05"],
    [1439, "23:59"],
    [1440, "翌0:00"],
    [1530, "翌1:30"],
    [3000, "翌26:00"],
  ])("minutesText(%s) = %s", (m, text) => expect(minutesText(m)).toBe(text));

  it.each([
    [540, "9:00"],
    [1530, "翌1:30"],
    [3000, "翌2:00"],
  ])("clockText(%s) = %s", (m, text) => expect(clockText(m)).toBe(text));

  it.each([
    [0, "0時間"],
    [60, "1時間"],
    [90, "1時間30分"],
    [45, "0時間45分"],
  ])("durationText(%s) = %s", (m, text) => expect(durationText(m)).toBe(text));

  it.each([
    ["9:00", 540],
    ["09:05", 545],
    ["翌5:00", 1740],
    ["  23:59 ", 1439],
    ["\u300023:59\u3000", 1439],
    ["47:59", 2879],
    ["翌0:30", 1470],
    ["48:00", null],
    ["9:60", null],
    ["9:0", null],
    ["900", null],
    ["", null],
    ["123:00", null],
    ["9:00翌", null],
    ["a9:00", null],
    ["翌", null],
  ])("parseTimeText(%j) = %s", (text, minutes) => expect(parseTimeText(text)).toBe(minutes));

  it.each([
    [540, 1020, 60, 750],
    [540, 560, 60, 540],
    [540, 600, 0, 570],
    [600, 615, 0, 600],
  ])("defaultBreakStart(%s, %s, %s) = %s", (s, e, b, r) => expect(defaultBreakStart(s, e, b)).toBe(r));
});

describe("calendar helpers", () => {
  it.each([
    [2000, 1, 1, 6],
    [2024, 2, 29, 4],
    [2025, 12, 15, 1],
    [2026, 1, 1, 4],
    [1900, 3, 1, 4],
    [2023, 12, 31, 0],
  ])("weekdayOf(%s, %s, %s) = %s", (y, m, d, w) => expect(weekdayOf(y, m, d)).toBe(w));

  it("agrees with the JavaScript calendar on every day of four years", () => {
    for (let y = 2023; y <= 2026; y++)
      for (let m = 1; m <= 12; m++)
        for (let d = 1; d <= daysInMonth(y, m); d++) expect(weekdayOf(y, m, d)).toBe(new Date(y, m - 1, d).getDay());
  });

  it.each([
    [2024, true],
    [2023, false],
    [1900, false],
    [2000, true],
  ])("isLeapYear(%s) = %s", (y, leap) => expect(isLeapYear(y)).toBe(leap));

  it.each([
    [2024, 2, 29],
    [2025, 2, 28],
    [1900, 2, 28],
    [2025, 4, 30],
    [2025, 12, 31],
    [2025, 7, 31],
  ])("daysInMonth(%s, %s) = %s", (y, m, n) => expect(daysInMonth(y, m)).toBe(n));

  it.each([
    [2026, 1, 5, "2026-01-05"],
    [999, 12, 31, "0999-12-31"],
  ])("dateText(%s, %s, %s) = %s", (y, m, d, t) => expect(dateText(y, m, d)).toBe(t));

  it("names days by zero-based index", () => {
    expect(weekdayLetter(2026, 1, 0)).toBe("木");
    expect(dayLabel(2026, 1, 0)).toBe("1月1日（木）");
    expect(dayLabel(2024, 2, 28)).toBe("2月29日（木）");
  });

  it.each([
    ["", ""],
    ["2026-01-04", "1月4日（日）"],
    ["2026-1-4", "2026-1-4"],
    ["あした", "あした"],
  ])("dateWithWeekday(%j) = %j", (t, r) => expect(dateWithWeekday(t)).toBe(r));

  it.each([
    [2026, 1, { year: 2025, month: 12 }, { year: 2026, month: 2 }],
    [2025, 12, { year: 2025, month: 11 }, { year: 2026, month: 1 }],
    [2025, 6, { year: 2025, month: 5 }, { year: 2025, month: 7 }],
  ])("neighbours of %s-%s", (y, m, before, after) => {
    expect(monthBefore(y, m)).toEqual(before);
    expect(monthAfter(y, m)).toEqual(after);
  });

  it.each([
    [new Date(2025, 11, 15), { year: 2026, month: 1 }],
    [new Date(2025, 0, 31), { year: 2025, month: 2 }],
    [new Date(2026, 5, 1), { year: 2026, month: 7 }],
  ])("the default month after %s", (today, ym) => expect(monthAfterToday(today)).toEqual(ym));

  it("tests and flips weekday bits", () => {
    expect(hasWeekday(127, 0)).toBe(true);
    expect(hasWeekday(0b0000010, 1)).toBe(true);
    expect(hasWeekday(0b0000010, 0)).toBe(false);
    expect(toggleWeekday(127, 6)).toBe(63);
    expect(toggleWeekday(63, 6)).toBe(127);
  });

  it.each([
    ["2000-06-15", new Date(2026, 5, 14), 25],
    ["2000-06-15", new Date(2026, 5, 15), 26],
    ["2000-6-5", new Date(2026, 5, 5), 26],
    ["", new Date(2026, 0, 1), null],
    [null, new Date(2026, 0, 1), null],
    ["2000-13-01", new Date(2026, 0, 1), null],
    ["2000-01-32", new Date(2026, 0, 1), null],
    ["2000/01/01", new Date(2026, 0, 1), null],
    ["2030-01-01", new Date(2026, 0, 1), null],
    ["1890-01-01", new Date(2026, 0, 1), null],
    ["1897-01-01", new Date(2026, 0, 1), 129],
  ])("ageOn(%j, %s) = %s", (b, today, age) => expect(ageOn(b, today)).toBe(age));

  it.each([
    [1, 1],
    [2, 2],
    [3, 3],
    [4, 1],
    [0, 3],
    [-1, 2],
    [-2, 1],
  ])("patternColorIndex(%s) = %s", (id, c) => expect(patternColorIndex(id)).toBe(c));
});
