import { describe, expect, it } from "vitest";
import { blankToNull, nextDayValue, timeFieldValue } from "./fields";
import { helpDirty, putTravel, toggleEarly, type HelpEdit } from "./help/helpLogic";
import { changeProfile, policyDirty, setPatternClass, trimIds } from "./planning/planningLogic";
import { copyConditions, hoursToMinutes, newPerson, pastedNames, samePerson, setHome, setMembership, setRole } from "./people/staffLogic";
import { person, view } from "./testView";

describe("time fields", () => {
  it.each([
    [540, "10:15", 615],
    [1500, "02:00", 1560],
    [1440, "00:00", 1440],
    [540, "", 540],
    [540, "junk", 540],
  ])("value %s typed %s gives %s", (prev, text, expected) => expect(timeFieldValue(prev, text)).toBe(expected));

  it.each([
    [300, true, 1740],
    [1740, false, 300],
    [1740, true, 1740],
  ])("next day of %s set to %s gives %s", (prev, on, expected) => expect(nextDayValue(prev, on)).toBe(expected));

  it.each([
    ["", null],
    ["  ", null],
    [" 12 ", 12],
    ["0", 0],
  ])("blank_to_null(%j) is %s", (text, expected) => expect(blankToNull(text)).toBe(expected));
});

describe("help conditions", () => {
  const saved: HelpEdit = {
    defaultTravelMinutes: 30,
    travel: [
      { storeA: 1, storeB: 2, minutes: 20 },
      { storeA: 3, storeB: 1, minutes: 40 },
    ],
    earlyPatterns: [
      { storeId: 1, patternId: 5 },
      { storeId: 2, patternId: 6 },
    ],
  };
  it.each<[string, HelpEdit, boolean]>([
    ["the same", structuredClone(saved), false],
    [
      "the same pairs, order and direction swapped",
      { ...saved, travel: [{ storeA: 1, storeB: 3, minutes: 40 }, { storeA: 2, storeB: 1, minutes: 20 }], earlyPatterns: [...saved.earlyPatterns].reverse() },
      false,
    ],
    ["another default", { ...saved, defaultTravelMinutes: 31 }, true],
    ["other minutes for a pair", { ...saved, travel: [saved.travel[0], { storeA: 3, storeB: 1, minutes: 45 }] }, true],
    ["an early pattern less", { ...saved, earlyPatterns: [saved.earlyPatterns[0]] }, true],
  ])("%s: dirty is %s", (_, edit, dirty) => expect(helpDirty(edit, saved)).toBe(dirty));

  it("keeps one entry per pair of stores, the newest", () => {
    const list = putTravel(putTravel([], { storeA: 1, storeB: 2, minutes: 20 }), { storeA: 2, storeB: 1, minutes: 50 });
    expect(list).toEqual([{ storeA: 2, storeB: 1, minutes: 50 }]);
    expect(toggleEarly(toggleEarly([], 1, 5, true), 1, 5, false)).toEqual([]);
  });
});

describe("planning policy", () => {
  const saved = view().planningPolicy;
  it("a class set to late and back leaves no class and no change", () => {
    const late = setPatternClass(saved, 1, 5, "late");
    expect(late.shiftClasses).toEqual([{ storeId: 1, patternId: 5, kind: "late" }]);
    expect(setPatternClass(late, 1, 5, "early").shiftClasses).toEqual([{ storeId: 1, patternId: 5, kind: "early" }]);
    const back = setPatternClass(late, 1, 5, "");
    expect(back.shiftClasses).toEqual([]);
    expect(policyDirty(back, saved)).toBe(false);
  });

  it("does not count a class rebuilt with its keys in another order as a change", () => {
    const stored = { ...saved, shiftClasses: [{ kind: "early" as const, patternId: 5, storeId: 1 }] };
    const back = setPatternClass(setPatternClass(stored, 1, 5, "late"), 1, 5, "early");
    expect(policyDirty(back, stored)).toBe(false);
    expect(policyDirty({ ...stored, shiftClasses: [{ storeId: 1, patternId: 5, kind: "early" }] }, stored)).toBe(false);
  });

  it("gives a person a profile on the first change only, and moves a changed one to the end", () => {
    const one = changeProfile(saved, 7, { canClean: true });
    expect(one.people).toEqual([{ personId: 7, grade: "unspecified", canClean: true, canClose: false, jinjerId: "" }]);
    const two = changeProfile(changeProfile(one, 8, { grade: "senior" }), 7, { canClose: true });
    expect(two.people.map((p) => [p.personId, p.canClean, p.canClose])).toEqual([
      [8, false, false],
      [7, true, true],
    ]);
  });

  it("stores employee ids without blanks at either end", () => {
    const p = changeProfile(changeProfile(saved, 1, { jinjerId: "  E01 " }), 2, { jinjerId: "   " });
    expect(trimIds(p).people.map((x) => x.jinjerId)).toEqual(["E01", ""]);
  });
});

describe("people", () => {
  it("reads pasted names one per line, first cell only, empty lines dropped and duplicates kept", () => {
    expect(pastedNames("山田 花子\r\n\n佐藤\t3年\t早番\n  山田 花子  ")).toEqual(["山田 花子", "佐藤", "山田 花子"]);
    expect(pastedNames("\n \t\n")).toEqual([]);
  });

  it("copies conditions but keeps the person's own name, dates and wages", () => {
    const source = person(
      2,
      "佐藤",
      2,
      { maxMonthMinutes: 6000, memberships: [{ storeId: 2, roleIds: [4] }] },
      { hourlyWage: 1200, availableWeekdays: 62, birthday: "1990-01-01", maxConsecutive: 4 },
    );
    const fresh = newPerson(view());
    fresh.staff.name = "新人";
    const copy = copyConditions(fresh, source);
    expect(copy.staff).toMatchObject({ id: 0, name: "新人", hourlyWage: null, birthday: null, availableWeekdays: 62, maxConsecutive: 4 });
    expect([copy.homeStoreId, copy.maxMonthMinutes, copy.memberships]).toEqual([2, 6000, [{ storeId: 2, roleIds: [4] }]]);
    expect(source.staff.name).toBe("佐藤");
  });

  it("keeps the home store as a member and the old home as a further membership", () => {
    const p = person(1, "山田", 1);
    expect(setMembership(p, 1, false)).toBe(p);
    const moved = setHome(p, 2);
    expect([moved.homeStoreId, moved.memberships.map((m) => m.storeId)]).toEqual([2, [1, 2]]);
  });

  // What the editor shows is compared with what is stored: ticked back as it was is no change, in
  // whatever order the stores and roles were ticked.
  it("tells a person ticked back as stored from one changed", () => {
    const stored = person(1, "山田", 1, { memberships: [{ storeId: 1, roleIds: [3, 4] }, { storeId: 2, roleIds: [] }] });
    const back = setRole(setRole(setMembership(setMembership(stored, 2, false), 2, true), 1, 3, false), 1, 3, true);
    expect(back.memberships).toEqual([{ storeId: 1, roleIds: [4, 3] }, { storeId: 2, roleIds: [] }]);
    expect(samePerson(back, stored)).toBe(true);
    expect(samePerson({ ...back, staff: { ...back.staff, name: "山田 花子" } }, stored)).toBe(false);
    expect(samePerson(setMembership(stored, 2, false), stored)).toBe(false);
  });

  it.each([
    ["", null],
    ["160.25", 9615],
    ["0", 0],
    ["1.01", 61],
  ])("an hour limit of %j is %s minutes", (text, minutes) => expect(hoursToMinutes(text)).toBe(minutes));
});
