import { describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import { emptyStaffInput, type StaffInput } from "../../frame/records";
import { checkStaff, composeDate, editorTextsOf, noDate, savedToast, shiftDays, splitDate, weekdayMask } from "./staffLogic";

const parts = (year: string, month: string, day: string) => ({ year, month, day });

describe("dates typed as three boxes", () => {
  it.each([
    [parts("", "", ""), ""],
    [parts("2024", "2", "29"), "2024-02-29"],
    [parts("2023", "2", "29"), null],
    [parts("2024", "2", "30"), null],
    [parts("2024", "", ""), null],
    [parts("1899", "12", "31"), null],
    [parts("2200", "12", "31"), "2200-12-31"],
    [parts("2024", "13", "1"), null],
    [parts("2024", "4", "31"), null],
    [parts("2024", "1.5", "3"), null],
    [parts(" 2024 ", "07", "1"), "2024-07-01"],
  ])("%o → %s", (p, want) => expect(composeDate(p)).toBe(want));

  it.each([
    ["2024-02-09", parts("2024", "2", "9")],
    ["2024-2-9", parts("2024", "2", "9")],
    [null, noDate],
    ["24-02-09", noDate],
  ])("splits %s", (text, want) => expect(splitDate(text)).toEqual(want));
});

describe("saving the editor", () => {
  const member: StaffInput = { ...emptyStaffInput, id: 4, name: "  花子 ", hourlyWage: 1000 };
  const texts = editorTextsOf(member);

  it.each([
    ["a birthday with only the year", { ...texts, birthday: parts("2000", "", "") }, {}, T.check.badBirthday],
    ["a start date that does not exist", { ...texts, startedOn: parts("2024", "2", "30") }, {}, T.check.badStartedOn],
    ["both dates bad: the birthday first", { ...texts, birthday: parts("x", "", ""), startedOn: parts("1", "", "") }, {}, T.check.badBirthday],
    ["a time without minutes", { ...texts, from: "9" }, {}, T.check.timeShape],
    ["hours past 47", { ...texts, to: "48:00" }, {}, T.check.timeShape],
    ["a fractional wage", texts, { hourlyWage: 1050.5 }, T.check.wholeNumber],
    ["a text in a number field", texts, { desiredDays: Number.NaN }, T.check.wholeNumber],
  ])("refuses %s", (_, t, change, message) => {
    expect(checkStaff({ ...member, ...change }, t)).toEqual({ error: message });
  });

  it("sends the trimmed name, composed dates and parsed times; a negative wage is left to the core", () => {
    const result = checkStaff(
      { ...member, hourlyWage: -5 },
      { birthday: parts("2024", "2", "29"), startedOn: noDate, from: "9:00", to: "翌1:00" },
    );
    expect(result).toEqual({
      input: { ...member, name: "花子", hourlyWage: -5, birthday: "2024-02-29", startedOn: null, availableFrom: 540, availableTo: 1500 },
    });
  });
});

describe("the list's weekdays and the toast", () => {
  it.each([
    [127, undefined, 127],
    [0b0000010, [null, null, [{ startMin: 0, endMin: 60 }], [], null, null, null], 0b0000110],
    [127, [[], null, null, null, null, null, null], 126],
    [1, [null, null, null, null, null, null, []], 1],
  ])("mask %i with %j → %i", (mask, weekly, want) =>
    expect(weekdayMask({ availableWeekdays: mask, weeklyHours: weekly as StaffInput["weeklyHours"] })).toBe(want));

  it.each([
    ["active", false, T.staffForm.saved],
    ["leave", true, T.staffForm.saved],
    ["retired", false, T.staffForm.savedHidden],
  ])("status %s with retired shown %s", (status, shown, want) => expect(savedToast(status, shown)).toBe(want));

  it("counts shifts but not rest marks", () => {
    const a = (staffId: number, kind: "pattern" | "custom" | "rest") =>
      ({ staffId, date: "2026-01-01", kind, patternId: null, fromMin: null, toMin: null }) as const;
    expect(shiftDays([a(1, "pattern"), a(1, "rest"), a(1, "custom"), a(2, "pattern")], 1)).toBe(2);
    expect(shiftDays([a(1, "pattern")], null)).toBe(0);
  });
});
