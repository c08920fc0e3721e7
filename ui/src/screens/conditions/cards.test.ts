import { describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import { inUse, usageText } from "./RoleTableCard";
import { allShownCells, clampNeed, mergeEdited, putCell, typedCells } from "./needCells";
import { checkPatternRow } from "./PatternTableCard";
import { checkOpenHours } from "./StoreInfoCard";
import { dayTag } from "./CalendarCard";

describe("the conditions cards' own checks", () => {
  it.each([
    ["9:00", "", { from: 540, to: null }],
    ["18:00", "翌1:00", { from: 1080, to: 1500 }],
    ["", "", { from: null, to: null }],
    ["9時", "", { error: T.check.timeShape }],
    ["18:00", "9:00", { error: T.check.endBeforeStart }],
    ["9:00", "9:00", { error: T.check.endBeforeStart }],
  ])("opening hours %s〜%s", (from, to, want) => expect(checkOpenHours(from, to)).toEqual(want));

  const row = { id: 3, name: " 早番 ", from: "9:00", to: "17:00", breakText: "45" };
  it.each([
    [{}, { pattern: { id: 3, name: "早番", startMin: 540, endMin: 1020, breakMin: 45 } }],
    [{ id: -1, breakText: "" }, { pattern: { id: null, name: "早番", startMin: 540, endMin: 1020, breakMin: 0 } }],
    [{ name: "\u3000" }, { error: T.check.needName }],
    [{ from: "9" }, { error: T.check.timeShape }],
    [{ to: "8:00" }, { error: T.check.endBeforeStart }],
    [{ breakText: "4.5" }, { error: T.check.minutesShape }],
    [{ breakText: "-5" }, { error: T.check.minutesShape }],
  ])("pattern row %o", (change, want) => expect(checkPatternRow({ ...row, ...change })).toEqual(want));

  it.each([
    [{ staff: 2, needs: 1, dayNeeds: 0, coverage: 3 }, "スタッフ2人・必要な人数・最低これだけは出す人", true],
    [{ staff: 0, needs: 0, dayNeeds: 0, coverage: 1 }, "最低これだけは出す人", true],
    [{ staff: 0, needs: 0, dayNeeds: 0, coverage: 0 }, "どこにも使っていません", false],
  ])("usage %o", (u, text, used) => {
    expect(usageText(u)).toBe(text);
    expect(inUse(u)).toBe(used);
  });
});

describe("need cells", () => {
  it.each([
    ["150", 99],
    ["-3", 0],
    ["abc", 0],
    ["", 0],
    ["4.7", 4],
  ])("typed %s reads %i", (text, n) => expect(clampNeed(text)).toBe(n));

  it("removes a zero from the defaults but keeps it in an override", () => {
    const cells = [{ roleId: 1, patternId: 1, count: 2 }];
    expect(putCell(cells, 1, 1, 0, true)).toEqual([]);
    expect(putCell(cells, 1, 1, 0, false)).toEqual([{ roleId: 1, patternId: 1, count: 0 }]);
  });

  it("sends every shown cell, empty ones as 0, and inactive roles only when they hold a cell", () => {
    const roles = [
      { id: 1, name: "a", sortOrder: 1, active: true },
      { id: 2, name: "b", sortOrder: 2, active: false },
      { id: 3, name: "c", sortOrder: 3, active: false },
    ];
    const patterns = [{ id: 10, name: "p", startMin: 0, endMin: 60, breakMin: 0, sortOrder: 1 }];
    expect(allShownCells(roles, patterns, [{ roleId: 3, patternId: 10, count: 1 }])).toEqual([
      { roleId: 1, patternId: 10, count: 0 },
      { roleId: 3, patternId: 10, count: 1 },
    ]);
  });

  it("keeps what was typed for a day when its cells load again", () => {
    const loaded = [{ roleId: 1, patternId: 1, count: 3 }, { roleId: 2, patternId: 1, count: 1 }];
    const shown = [{ roleId: 1, patternId: 1, count: 5 }, { roleId: 2, patternId: 1, count: 4 }];
    expect(mergeEdited(loaded, shown, new Set(["1:1"]))).toEqual([{ roleId: 1, patternId: 1, count: 5 }, { roleId: 2, patternId: 1, count: 1 }]);
  });

  it.each<[string, { roleId: number; patternId: number; count: number }[], string[]]>([
    ["a count typed back to the stored one, a stored 0 shown as no cell", [{ roleId: 1, patternId: 1, count: 3 }], []],
    ["every count as stored, the 0 as a cell of its own", [{ roleId: 1, patternId: 1, count: 3 }, { roleId: 2, patternId: 1, count: 0 }], []],
    ["a count changed", [{ roleId: 1, patternId: 1, count: 4 }], ["1:1"]],
    ["a stored count taken out", [], ["1:1"]],
    ["a cell new to the stored ones", [{ roleId: 1, patternId: 1, count: 3 }, { roleId: 1, patternId: 2, count: 1 }], ["1:2"]],
  ])("tells as typed: %s", (_, shown, typed) => {
    const stored = [{ roleId: 1, patternId: 1, count: 3 }, { roleId: 2, patternId: 1, count: 0 }];
    expect([...typedCells(shown, stored)]).toEqual(typed);
  });

  it.each([
    ["busy", true, "忙しい日"],
    ["closed", false, "臨時休業"],
    ["open", true, "特別営業日"],
    ["normal", false, "休み"],
    ["normal", true, ""],
  ])("tag of a %s day, open %s", (kind, open, tag) => expect(dayTag(kind, open)).toBe(tag));
});
