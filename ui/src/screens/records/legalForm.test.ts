import { describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import { buildPairs, camelKey, hourFieldText, LEGAL_KEYS, legalTyped, readNumber, typeHours, valuesFromSettings, type LegalValues } from "./legalForm";

const base: LegalValues = Object.fromEntries(LEGAL_KEYS.map((k) => [k, "0"]));
const stored: LegalValues = { ...base, daily_limit_min: "480", weekly_limit_min: "2400", rate_overtime: "1.25", minor_age: "18" };

describe("reading typed numbers", () => {
  it.each([
    ["８．５", 8.5],
    ["8。5", 8.5],
    [" 1 2 ", 12],
    ["　40　", 40],
    ["", null],
    ["   ", null],
    ["8h", null],
    ["Infinity", null],
    ["-3", -3],
  ])("%j → %s", (text, n) => expect(readNumber(text)).toBe(n));
});

describe("the settings as the card holds them", () => {
  it("turns the reply's camelCase values into texts", () => {
    expect(camelKey("has_36")).toBe("has36");
    expect(camelKey("break_th1_min")).toBe("breakTh1Min");
    const values = valuesFromSettings({ has36: true, flexWork: false, dailyLimitMin: 480, rateNight: 0.25, legalHolidayWeekday: null });
    expect(values).toMatchObject({ has_36: "1", flex_work: "0", daily_limit_min: "480", rate_night: "0.25", legal_holiday_weekday: null });
    expect(Object.keys(values)).toHaveLength(29);
    expect(values.minor_age).toBeNull();
  });
});

describe("hour fields", () => {
  it.each([
    ["８．５", "510"],
    ["7.25", "435"],
    ["0", "0"],
  ])("typing %j stores %s minutes at once", (text, minutes) => {
    const next = typeHours(stored, {}, "daily_limit_min", text);
    expect(next.values.daily_limit_min).toBe(minutes);
    expect(hourFieldText(next.values, next.pending, "daily_limit_min")).toBe(text);
  });

  it("keeps the minutes when the text does not read, and saving names the field", () => {
    const next = typeHours(stored, {}, "daily_limit_min", "8h");
    expect(next.values.daily_limit_min).toBe("480");
    expect(buildPairs(next.values, stored, next.pending)).toEqual({ error: T.settingsInput.numberShape("1日") });
  });

  it("shows stored minutes as hours, a missing value as 0", () => {
    expect(hourFieldText(stored, {}, "weekly_limit_min")).toBe("40");
    expect(hourFieldText({ ...stored, ot_month_limit_min: null }, {}, "ot_month_limit_min")).toBe("0");
  });
});

describe("the pairs a save sends", () => {
  it.each<[string, LegalValues, [string, string | null][]]>([
    ["nothing changed", stored, []],
    ["the 44-hour shop", { ...stored, special_workplace: "1", weekly_limit_min: "2640" }, [["weekly_limit_min", "2640"], ["special_workplace", "1"]]],
    ["no legal holiday", { ...stored, legal_holiday_weekday: null }, [["legal_holiday_weekday", null]]],
    ["a rate with a fraction", { ...stored, rate_overtime: "1.5" }, [["rate_overtime", "1.5"]]],
    ["a full-width whole number", { ...stored, minor_age: "１８" }, [["minor_age", "18"]]],
  ])("%s", (_, values, pairs) => expect(buildPairs(values, stored, {})).toEqual({ pairs }));

  it.each([
    ["a minor age with a fraction", { minor_age: "18.5" }, T.legal.minorAge],
    ["an empty rate", { rate_night: "" }, T.legal.rateNight],
    ["a negative day count", { holiday_per_week: "-1" }, T.legal.holidayPerWeek],
    ["a night time that is no number", { night_from_min: "夜" }, T.settings.nightTitle],
    ["a setting without a label of its own", { total_avg_months: "x" }, T.legal.title],
  ])("refuses %s, naming it", (_, change, label) =>
    expect(buildPairs({ ...stored, ...change }, stored, {})).toEqual({ error: T.settingsInput.numberShape(label) }),
  );
});

// Whether the card holds what it has not saved: what it shows is compared with what is stored, so a
// value typed back to the stored one is nothing typed.
describe("what the card holds unsaved", () => {
  const hours = (text: string) => typeHours(stored, {}, "daily_limit_min", text);
  it.each<[string, LegalValues, Record<string, string>, boolean]>([
    ["nothing touched", stored, {}, false],
    ["a rate typed back another way", { ...stored, rate_overtime: "1.250" }, {}, false],
    ["an age typed back in full width", { ...stored, minor_age: "１８" }, {}, false],
    ["a rate changed", { ...stored, rate_overtime: "1.3" }, {}, true],
    ["a weekday chosen", { ...stored, legal_holiday_weekday: "3" }, {}, true],
    ["a field emptied", { ...stored, minor_age: "" }, {}, true],
    ["an hour typed as the same minutes", hours("8.0").values, hours("8.0").pending, false],
    ["an hour typed anew", hours("9").values, hours("9").pending, true],
    ["an hour that does not read", hours("8時間").values, hours("8時間").pending, true],
    ["an hour emptied", hours("").values, hours("").pending, true],
  ])("%s", (_, values, pending, typed) => expect(legalTyped(values, stored, pending)).toBe(typed));
});
