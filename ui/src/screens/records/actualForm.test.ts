import { describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import type { ActualWork, WorkDayRow } from "../../frame/records";
import { checkedActual, draftChanged, startingDraft, workingMinutes, type ActualDraft, type EditTarget } from "./actualForm";

const plan: WorkDayRow = {
  staffId: 7,
  date: "2026-04-02",
  day: 1,
  worked: true,
  startMin: 600,
  endMin: 1140,
  breakMin: 45,
  workMin: 495,
  nightMin: 0,
  isActual: false,
};
const absent: ActualWork = { staffId: 7, date: "2026-04-02", worked: false, startMin: null, endMin: null, breakMin: null, note: "熱" };
const late: ActualWork = { staffId: 7, date: "2026-04-02", worked: true, startMin: 1320, endMin: 1530, breakMin: 15, note: "" };

const target = (p: WorkDayRow | null, a?: ActualWork): EditTarget => ({
  staffId: 7,
  staffName: "花子",
  date: "2026-04-02",
  dateLabel: "4月2日（木）",
  plan: p,
  actual: a,
});

const draft = (over: Partial<ActualDraft>): ActualDraft => ({ worked: true, start: "9:00", end: "18:00", breakText: "60", note: "", ...over });

describe("the day editor's starting values", () => {
  it.each([
    ["no plan, no record", target(null), { worked: true, start: "9:00", end: "18:00", breakText: "0", note: "" }],
    ["the plan", target(plan), { worked: true, start: "10:00", end: "19:00", breakText: "45", note: "" }],
    ["an absent record over the plan's times", target(plan, absent), { worked: false, start: "10:00", end: "19:00", breakText: "45", note: "熱" }],
    ["a record past midnight", target(plan, late), { worked: true, start: "22:00", end: "翌1:30", breakText: "15", note: "" }],
  ])("%s", (_, t, expected) => expect(startingDraft(t)).toEqual(expected));
});

describe("the working minutes of the result line", () => {
  it.each([
    [draft({}), 480],
    [draft({ end: "翌1:00" }), 1500 - 540 - 60],
    [draft({ end: "24:30" }), 1470 - 540 - 60],
    [draft({ end: "48:00" }), 0],
    [draft({ breakText: "" }), 540],
    [draft({ breakText: "abc" }), 540],
    [draft({ breakText: "30.9" }), 510],
    [draft({ breakText: "-20" }), 540],
    [draft({ breakText: "600" }), 0],
    [draft({ start: "9時" }), 0],
  ])("%o → %i", (d, minutes) => expect(workingMinutes(d)).toBe(minutes));
});

describe("saving a day", () => {
  it.each([
    ["a time that is no time", draft({ start: "9.00" }), T.check.timeShape],
    ["hours past 47", draft({ end: "48:00" }), T.check.timeShape],
    ["an end before the start", draft({ start: "18:00", end: "9:00" }), T.check.endBeforeStart],
    ["an end equal to the start", draft({ end: "9:00" }), T.check.endBeforeStart],
    ["a break with a fraction", draft({ breakText: "1.5" }), T.check.minutesShape],
    ["a negative break", draft({ breakText: "-5" }), T.check.minutesShape],
    ["a break longer than the day", draft({ breakText: "600" }), T.check.breakTooLong],
  ])("refuses %s", (_, d, text) => expect(checkedActual(target(plan), d)).toBe(text));

  it.each([
    ["a break above the input's maximum but inside the day", draft({ breakText: "500" }), { startMin: 540, endMin: 1080, breakMin: 500 }],
    ["an empty break as 0", draft({ breakText: " " }), { startMin: 540, endMin: 1080, breakMin: 0 }],
    ["an end on the next day", draft({ end: "翌1:00" }), { startMin: 540, endMin: 1500, breakMin: 60 }],
  ])("accepts %s", (_, d, times) =>
    expect(checkedActual(target(plan), d)).toEqual({ staffId: 7, date: "2026-04-02", worked: true, note: "", ...times }),
  );

  it("sends an absent day without times, runs no check and keeps the trimmed note", () => {
    expect(checkedActual(target(plan), draft({ worked: false, start: "bad", breakText: "x", note: "　体調不良 " }))).toEqual({
      staffId: 7,
      date: "2026-04-02",
      worked: false,
      startMin: null,
      endMin: null,
      breakMin: null,
      note: "体調不良",
    });
  });
});

// Whether the editor holds what it has not saved: the day as shown against the day as stored (its
// record, else its plan), so a value typed back to the stored one is nothing typed.
describe("what the day editor holds unsaved", () => {
  it.each<[string, EditTarget, Partial<ActualDraft>, boolean]>([
    ["nothing touched", target(plan), {}, false],
    ["times typed back another way", target(plan), { start: " 10:00", end: "19:00　", breakText: "045" }, false],
    ["a note of spaces only", target(plan), { note: "  " }, false],
    ["an empty break over a stored none", target(null), { breakText: "" }, false],
    ["a later end", target(plan), { end: "19:30" }, true],
    ["a break that does not read", target(plan), { breakText: "45分" }, true],
    ["a time that does not read", target(plan), { start: "10時" }, true],
    ["a note", target(plan), { note: "残業" }, true],
    ["a day off", target(plan), { worked: false }, true],
    ["an absent record's times, which are not sent", target(plan, absent), { start: "8:00" }, false],
    ["an absent record worked", target(plan, absent), { worked: true }, true],
  ])("%s", (_, t, over, changed) => expect(draftChanged(t, { ...startingDraft(t), ...over })).toBe(changed));
});
