import { describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import { CT } from "../../dictionary/company";
import { dutiesOf, lateTaskOffered, staffingText, storeSections, withPattern, withStore, withTimes } from "./board/boardLogic";
import { missingJinjerIds } from "./output/JinjerDialog";
import { personTotals, readRows, readWages, recordPeople, relatesTo, rowsOf, type BlockRow } from "./records/recordsLogic";
import { duty, person, store, view } from "./testView";
import type { WorkDay } from "./types";

const B = CT.board;
const early = { id: 5, name: "早番", startMin: 420, endMin: 960, breakMin: 60, sortOrder: 1 };

describe("duty board", () => {
  it("rows under a store: members and anyone with a duty there; retired people only while they have duties", () => {
    const v = view({
      people: [
        person(1, "山田", 1),
        person(2, "佐藤", 2),
        person(3, "鈴木", 1, {}, { status: "retired" }),
        person(4, "高橋", 1, {}, { status: "retired" }),
      ],
      duties: [duty(10, 2, 1, "2026-04-03"), duty(11, 4, 1, "2026-04-04")],
    });
    const rows = storeSections(v, [1, 2]).map((s) => [s.store.id, s.rows.map((r) => [r.person.staff.name, r.help])]);
    expect(rows).toEqual([
      [1, [["山田", false], ["佐藤", true], ["高橋", false]]],
      [2, [["佐藤", false]]],
    ]);
  });

  it("orders a day's duties across stores by start", () => {
    const v = view({ duties: [duty(1, 1, 2, "2026-04-03", { fromMin: 900 }), duty(2, 1, 1, "2026-04-03", { fromMin: 480 })] });
    expect(dutiesOf(v, 1, "2026-04-03", null).map((d) => d.id)).toEqual([2, 1]);
    expect(dutiesOf(v, 1, "2026-04-03", 2).map((d) => d.id)).toEqual([1]);
  });

  it.each([
    [{ date: "", need: 3, missing: 2 }, B.short(2)],
    [{ date: "", need: 3, missing: 0 }, B.filled],
    [{ date: "", need: 0, missing: 0 }, B.noNeed],
    [undefined, B.noNeed],
  ])("staffing %j reads %s", (day, text) => expect(staffingText(day)).toBe(text));

  it("a pattern brings its times, its rule's break start and rest, and whether it is early; a time change makes the duty its own", () => {
    const s = store(1, "本店", [early]);
    s.rules.patternRules = [{ patternId: 5, breakStartMin: 690, restAfter: "next_day" }];
    const v = view({ stores: [s, store(2, "駅前店")], earlyPatterns: [{ storeId: 1, patternId: 5 }] });
    const chosen = withPattern(v, duty(0, 1, 1, "2026-04-03", { lateTask: "closing" }), 5);
    expect(chosen).toMatchObject({ patternId: 5, label: "早番", fromMin: 420, toMin: 960, breakMin: 60, breakStartMin: 690, restAfter: "next_day", early: true, lateTask: null });
    expect(withTimes(chosen, { fromMin: 450 })).toMatchObject({ patternId: null, label: "早番", fromMin: 450 });
    expect(withStore(chosen, 2)).toMatchObject({ storeId: 2, patternId: null, label: B.individual });
    s.rules.patternRules = [];
    expect(withPattern(v, duty(0, 1, 1, "2026-04-03"), 5)).toMatchObject({ breakStartMin: 660, restAfter: "none" });
  });

  it("offers the late task only for a late-classed pattern with the policy and the switch on", () => {
    const d = duty(1, 1, 1, "2026-04-03", { patternId: 5 });
    const on = { ...view().planningPolicy, enabled: true, assignLateTasks: true, shiftClasses: [{ storeId: 1, patternId: 5, kind: "late" as const }] };
    expect(lateTaskOffered(view({ planningPolicy: on }), d)).toBe(true);
    expect(lateTaskOffered(view({ planningPolicy: { ...on, assignLateTasks: false } }), d)).toBe(false);
    expect(lateTaskOffered(view({ planningPolicy: on }), { ...d, storeId: 2 })).toBe(false);
  });
});

describe("actual work and wages", () => {
  const row = (part: Partial<BlockRow>): BlockRow => ({ storeId: 1, label: "実績", from: "9:00", to: "17:00", breakText: "60", breakStart: "12:00", ...part });
  it.each<[string, BlockRow[], unknown]>([
    ["a plain row", [row({})], { blocks: [{ storeId: 1, label: "実績", fromMin: 540, toMin: 1020, breakMin: 60, breakStartMin: 720 }] }],
    ["break 0 starts the break at the start whatever the field says", [row({ breakText: "0", breakStart: "xx" })], { blocks: [expect.objectContaining({ breakMin: 0, breakStartMin: 540 })] }],
    ["an empty label becomes 実績, next-day end", [row({ label: "", to: "翌1:00" })], { blocks: [expect.objectContaining({ label: "実績", toMin: 1500 })] }],
    ["a bad start", [row({ from: "9時" })], { error: T.check.timeShape }],
    ["a bad break start", [row({ breakStart: "" })], { error: T.check.timeShape }],
    ["a negative break", [row({ breakText: "-5" })], { error: CT.records.breakShape }],
    ["a fractional break", [row({ breakText: "7.5" })], { error: CT.records.breakShape }],
    ["no rows is an absence", [], { blocks: [] }],
  ])("%s", (_, rows, expected) => expect(readRows(rows)).toEqual(expected));

  it("rows open with the times as the clock shows them", () => {
    expect(rowsOf([{ storeId: 2, label: "実績", fromMin: 1320, toMin: 1740, breakMin: 0, breakStartMin: 1320 }])).toEqual([
      { storeId: 2, label: "実績", from: "22:00", to: "翌5:00", breakText: "0", breakStart: "22:00" },
    ]);
  });

  it("lists active people and anyone with a day in the report, and relates them to stores by membership or work", () => {
    const b = { storeId: 2, label: "", fromMin: 540, toMin: 600, breakMin: 0, breakStartMin: 540 };
    const day = (personId: number, blocks: WorkDay["blocks"], planned: WorkDay["planned"] = []): WorkDay => ({
      personId, date: "2026-04-01", planned, blocks, recorded: true, actual: null, note: "",
    });
    const v = view({ people: [person(1, "山田", 1), person(2, "佐藤", 1, {}, { status: "retired" }), person(3, "鈴木", 1, {}, { status: "leave" })] });
    const report = { revision: 1, basis: "actual", days: [day(2, [], [b])], legal: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false }, warnings: [], actualDays: 1 };
    expect(recordPeople(v, report, "").map((p) => p.staff.name)).toEqual(["山田", "佐藤"]);
    expect(recordPeople(v, report, "山").map((p) => p.staff.name)).toEqual(["山田"]);
    expect(recordPeople(v, null, "").map((p) => p.staff.name)).toEqual(["山田"]);
    expect([relatesTo(v.people[0], 2, report), relatesTo(v.people[1], 2, report), relatesTo(v.people[1], 1, null)]).toEqual([false, true, true]);
  });

  it("counts a day once over two stores and only blocks with work in them", () => {
    const b = (storeId: number, fromMin: number, toMin: number, breakMin = 0) => ({ storeId, label: "", fromMin, toMin, breakMin, breakStartMin: fromMin });
    const day = (date: string, blocks: WorkDay["blocks"]): WorkDay => ({ personId: 1, date, planned: [], blocks, recorded: false, actual: null, note: "" });
    const days = [day("2026-04-01", [b(1, 540, 720), b(2, 780, 1020, 30)]), day("2026-04-02", [b(2, 540, 600, 60)])];
    expect(personTotals(days, null)).toEqual({ minutes: 390, days: 1 });
    expect(personTotals(days, 2)).toEqual({ minutes: 210, days: 1 });
  });

  it.each([
    [{ hourlyWage: "1,000", monthlyWage: "", commuteFee: "", allowance: "" }, { error: "時給は0以上の整数で入力してください。" }],
    [{ hourlyWage: "", monthlyWage: "", commuteFee: "-1", allowance: "" }, { error: "１日あたりの交通費は0以上の整数で入力してください。" }],
    [{ hourlyWage: " 1200 ", monthlyWage: "", commuteFee: "0", allowance: "" }, { wages: { hourlyWage: 1200, monthlyWage: null, commuteFee: 0, allowance: null } }],
  ])("wages %j", (texts, expected) => expect(readWages(texts)).toEqual(expected));
});

describe("output dialogs", () => {
  it("counts the store's duties this month whose person has no jinjer id", () => {
    const policy = { ...view().planningPolicy, people: [{ personId: 1, grade: "unspecified" as const, canClean: false, canClose: false, jinjerId: "E1" }] };
    const all = [duty(1, 1, 1, "2026-04-02"), duty(2, 2, 2, "2026-04-02"), duty(3, 2, 1, "2026-05-01")];
    expect(missingJinjerIds(view({ duties: all, planningPolicy: policy }), 1, 2026, 4)).toBe(0);
    expect(missingJinjerIds(view({ duties: all, planningPolicy: policy }), 2, 2026, 4)).toBe(1);
  });
});
