import { describe, expect, it } from "vitest";
import { emptySchedulingRules, type Store, type TimeNeed } from "../../../frame/records";
import {
  addPair,
  applyToDate,
  needAfter,
  newProfileId,
  quarterOptions,
  rangeAfter,
  replaceRule,
  rulesChanged,
  setRoleCount,
  storeCommonHours,
  weekdayNeedsStart,
} from "./rulesLogic";

describe("time editors", () => {
  it("adds an off-grid value where it sorts", () => {
    const options = quarterOptions(610, 540, 660);
    expect(options).toEqual([540, 555, 570, 585, 600, 610, 615, 630, 645, 660]);
    expect(quarterOptions(600, 540, 660)).not.toContain(610);
  });

  it.each([
    [[], { startMin: 540, endMin: 1080 }],
    [[{ startMin: 540, endMin: 720 }], { startMin: 780, endMin: 960 }],
    [[{ startMin: 540, endMin: 1400 }], { startMin: 1425, endMin: 1440 }],
  ])("a range after %j", (ranges, want) => expect(rangeAfter(ranges)).toEqual(want));

  it.each([
    [[], 540, 1080],
    [[{ startMin: 540, endMin: 720, total: 1 }], 720, 900],
    [[{ startMin: 540, endMin: 1430, total: 1 }], 1425, 1440],
  ])("a need after %j", (needs, start, end) =>
    expect(needAfter(needs as TimeNeed[])).toEqual({ startMin: start, endMin: end, total: 1, roles: [] }));

  it.each([
    ["raises the total", { total: 1, roles: [] }, 7, 5, { total: 5, roles: [{ roleId: 7, count: 5 }] }],
    ["keeps a larger total", { total: 9, roles: [{ roleId: 7, count: 2 }] }, 8, 3, { total: 9, roles: [{ roleId: 7, count: 2 }, { roleId: 8, count: 3 }] }],
    ["replaces in place", { total: 4, roles: [{ roleId: 7, count: 2 }, { roleId: 8, count: 2 }] }, 7, 1, { total: 4, roles: [{ roleId: 7, count: 1 }, { roleId: 8, count: 2 }] }],
    ["drops a zero", { total: 4, roles: [{ roleId: 7, count: 2 }] }, 7, 0, { total: 4, roles: [] }],
  ])("a role count %s", (_, need, roleId, count, want) =>
    expect(setRoleCount({ startMin: 0, endMin: 60, ...need }, roleId, count)).toEqual({ startMin: 0, endMin: 60, ...want }));
});

describe("the rules document", () => {
  const store: Store = { name: "", openWeekdays: 0b0111110, openFrom: 600, openTo: 1500, costLocked: false, setupStep: 9, hasPin: false };

  it("takes common hours from the store, capped at midnight, none on shut days", () => {
    const week = storeCommonHours(store);
    expect(week[0]).toEqual([]);
    expect(week[1]).toEqual([{ startMin: 600, endMin: 1440 }]);
    expect(storeCommonHours(null).every((d) => d !== null && d.length === 0)).toBe(true);
  });

  it("starts a weekday's needs from its own hours, else the common ones, else 9:00 to 18:00", () => {
    const own = { ...emptySchedulingRules, openingHours: [null, [{ startMin: 480, endMin: 720 }, { startMin: 900, endMin: 1200 }]] };
    expect(weekdayNeedsStart(own, storeCommonHours(store), 1).map((n) => [n.startMin, n.endMin])).toEqual([[480, 720], [900, 1200]]);
    expect(weekdayNeedsStart(own, storeCommonHours(store), 2).map((n) => [n.startMin, n.endMin])).toEqual([[600, 1440]]);
    expect(weekdayNeedsStart(own, storeCommonHours(store), 0)).toEqual([{ startMin: 540, endMin: 1080, total: 1, roles: [] }]);
  });

  it("applies a profile to a date as a copy, replacing the date's entry and keeping the dates sorted", () => {
    const profile = { id: "p", name: "土曜午前", needs: [{ startMin: 540, endMin: 720, total: 2, roles: [{ roleId: 1, count: 2 }] }] };
    let list = applyToDate([], "2026-03-20", null);
    list = applyToDate(list, "2026-03-05", profile);
    list = applyToDate(list, "2026-03-20", profile);
    expect(list.map((d) => [d.date, d.profileName])).toEqual([["2026-03-05", "土曜午前"], ["2026-03-20", "土曜午前"]]);
    profile.needs[0].roles[0].count = 9;
    expect(list[0].needs[0].roles![0].count).toBe(2);
  });

  it("refuses a pair already kept apart in either order", () => {
    const pairs = addPair([], 9, 3, false)!;
    expect(pairs).toEqual([{ staffA: 3, staffB: 9, sameDay: false }]);
    expect(addPair(pairs, 3, 9, true)).toBeNull();
  });

  it("moves an edited pattern rule to the end and removes a cleared one", () => {
    const a = { patternId: 1, breakStartMin: null, restAfter: "none" as const };
    const b = { patternId: 2, breakStartMin: 600, restAfter: "next_day" as const };
    expect(replaceRule([a, b], { ...a, restAfter: "after_end" }, 1)).toEqual([b, { ...a, restAfter: "after_end" }]);
    expect(replaceRule([a, b], null, 2)).toEqual([a]);
  });

  it("counts as unchanged once an edit is taken back", () => {
    const saved = { ...emptySchedulingRules, pairs: [{ staffA: 1, staffB: 2, sameDay: false }] };
    expect(rulesChanged(saved, { ...saved, pairs: [] })).toBe(true);
    expect(rulesChanged(saved, { ...saved, pairs: [{ staffA: 1, staffB: 2, sameDay: false }] })).toBe(false);
    expect(rulesChanged(null, emptySchedulingRules)).toBe(false);
  });

  // A weekday given hours of its own and set back to the shop's common hours, or a pattern's rule
  // edited and set back (it moves to the end of the list), says what the stored rules say.
  it.each([
    ["a weekday set back to the common hours", { ...emptySchedulingRules, openingHours: [null, null] }, true],
    ["a weekday's needs set back", { ...emptySchedulingRules, weekdayNeeds: [null] }, true],
    ["a weekday given hours of its own", { ...emptySchedulingRules, openingHours: [null, [{ startMin: 540, endMin: 1080 }]] }, false],
  ])("of a store whose rules were never saved, counts %s as unchanged: %s", (_, shown, same) => {
    expect(rulesChanged(null, shown)).toBe(!same);
  });

  it("counts a pattern's rule edited and set back as unchanged, wherever it now stands", () => {
    const a = { patternId: 1, breakStartMin: null, restAfter: "none" };
    const b = { patternId: 2, breakStartMin: 600, restAfter: "next_day" };
    const saved = { ...emptySchedulingRules, patternRules: [a, b] };
    expect(rulesChanged(saved, { ...saved, patternRules: [b, { restAfter: "none", patternId: 1, breakStartMin: null }] })).toBe(false);
    expect(rulesChanged(saved, { ...saved, patternRules: [b, { ...a, restAfter: "after_end" }] })).toBe(true);
  });

  it("makes distinct UUID profile ids", () => {
    const ids = new Set(Array.from({ length: 20 }, newProfileId));
    expect(ids.size).toBe(20);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});
