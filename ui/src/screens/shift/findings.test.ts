import { describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import type { Staff } from "../../frame/records";
import { concernLineCount, groupFindings } from "../../stores/findingGroups";
import { findingDateText, findingText, orderFindings, type FindingLookups } from "./findings";
import type { Finding } from "./monthRecords";

function f(kind: string, over: Partial<Finding> = {}): Finding {
  return {
    fromMin: null,
    toMin: null,
    otherStaffId: null,
    severity: "notice",
    kind,
    day: null,
    date: null,
    roleId: null,
    staffId: null,
    patternId: null,
    groupId: null,
    count: null,
    count2: null,
    months: null,
    ...over,
  };
}

const lookups: FindingLookups = {
  staff: [
    { id: 1, name: "佐藤", status: "active" },
    { id: 2, name: "鈴木", status: "active" },
  ] as Staff[],
  roles: [{ id: 7, name: "レジ", sortOrder: 1, active: true }],
  patterns: [
    { id: 3, name: "早番", startMin: 540, endMin: 1020, breakMin: 60, sortOrder: 1 },
    { id: 4, name: "遅番", startMin: 780, endMin: 1260, breakMin: 60, sortOrder: 2 },
  ],
  coverage: [],
};

describe("folding findings into lines", () => {
  it("folds equal findings on several dates and keeps the first date; another pattern is another line", () => {
    const short = (date: string, patternId: number) => f("short_staff", { date, day: 0, roleId: 7, patternId, count: 1 });
    const groups = groupFindings([
      short("2027-01-05", 3),
      short("2027-01-06", 3),
      short("2027-01-07", 3),
      short("2027-01-05", 4),
    ]);
    expect(groups.map((g) => [g.finding.patternId, g.n])).toEqual([
      [3, 3],
      [4, 1],
    ]);
    expect(findingText(groups[0].finding, lookups, groups[0].n)).toBe("早番のレジが足りない日が、3日あります（1月5日（火）など）");
    expect(findingText(groups[1].finding, lookups, groups[1].n)).toBe("1月5日（火）は遅番のレジが1人足りません");
  });

  it("folds a kind without a _many text and shows the plain text of the first", () => {
    const slot = (date: string) => f("time_staff_short", { date, fromMin: 540, toMin: 600, count: 1, count2: 2 });
    const groups = groupFindings([slot("2027-01-05"), slot("2027-01-06")]);
    expect(groups).toHaveLength(1);
    expect(groups[0].n).toBe(2);
    expect(findingText(groups[0].finding, lookups, 2)).toBe(
      "1月5日（火） 9:00〜10:00：必要な2人の配置には、あと1人必要です。勤務可能時間・役割・休憩・組み合わせを確認してください",
    );
  });

  it("makes one line of every overtime-without-agreement finding, and keeps dateless findings apart", () => {
    const groups = groupFindings([
      f("legal_no_36", { staffId: 1, count: 60 }),
      f("days_gap", { staffId: 1, count: 3, count2: 5 }),
      f("legal_no_36", { staffId: 2, count: 90 }),
      f("days_gap", { staffId: 1, count: 3, count2: 5 }),
    ]);
    expect(groups.map((g) => [g.finding.kind, g.n])).toEqual([
      ["legal_no_36", 2],
      ["days_gap", 1],
      ["days_gap", 1],
    ]);
    expect(findingText(groups[0].finding, lookups, 2)).toBe(
      "時間外の勤務がある方が2人います。時間外の勤務についての届出が「まだ」の設定になっています",
    );
    expect(concernLineCount([f("days_gap"), f("days_gap")], [f("legal_no_36"), f("legal_no_36")])).toBe(3);
  });

  it("puts fundamental concerns first and a blocking one before a notice of the same rank", () => {
    const ordered = orderFindings(
      groupFindings([
        f("long_run", { severity: "notice" }),
        f("no_candidate_day_role", { severity: "blocking", date: "2027-01-02", roleId: 7 }),
        f("hard_broken", { severity: "notice", date: "2027-01-03", staffId: 1 }),
        f("hard_broken", { severity: "blocking", date: "2027-01-04", staffId: 2 }),
        f("not_started_yet", { severity: "notice", staffId: 1 }),
      ]),
    );
    expect(ordered.map((g) => g.finding.kind + ":" + g.finding.severity)).toEqual([
      "not_started_yet:notice",
      "no_candidate_day_role:blocking",
      "hard_broken:blocking",
      "hard_broken:notice",
      "long_run:notice",
    ]);
  });
});

describe("finding sentences", () => {
  it.each([
    ["", ""],
    [null, ""],
    ["2027-01-05", "1月5日（火）"],
    ["2027-1-5", "2027-1-5"],
    ["きのう", "きのう"],
  ])("writes the date %s as %s", (date, text) => expect(findingDateText(date)).toBe(text));

  it.each<[string, Partial<Finding>, string]>([
    // A gone member of a pair is the other person; a gone staff member is empty.
    ["staff_pair_conflict", { date: "2027-01-05", staffId: 1, otherStaffId: 99 }, "1月5日（火）：佐藤さんと相手の方さんが、同時勤務を避ける条件に反しています"],
    ["hard_broken", { date: "2027-01-05", staffId: 42 }, "さんは1月5日（火）に出られないはずですが、勤務が入っています"],
    // Minutes read as hours, and as times of day.
    ["legal_daily_over", { date: "2027-01-05", staffId: 1, count: 630, count2: 480 }, "佐藤さんの1月5日（火）は、働く時間が10時間30分になっています（1日の目安は8時間）"],
    [
      "overlap_prev_day",
      { date: "2027-01-05", staffId: 2, count: 1500, count2: 1440 - 1440 + 540 },
      "鈴木さんの1月5日（火）は、前の日からの勤務が翌1:00まで続いているのに、9:00から勤務が入っています（9:00〜翌1:00が二重になっています）",
    ],
    ["legal_avg_over", { staffId: 1, count: 4830, count2: 4800, months: 3 }, "佐藤さんの直近3か月は、時間外とお休みの日の勤務が、ひと月あたり平均80時間30分です（平均の目安は80時間）"],
    ["no_such_kind", {}, "気になるところがあります"],
  ])("%s", (kind, over, text) => expect(findingText(f(kind, over), lookups)).toBe(text));

  it("holds a text for every kind and a fallback", () => {
    expect(Object.keys(T.finding)).toHaveLength(75);
    expect(Object.keys(T.finding).filter((k) => k.endsWith("_many"))).toHaveLength(23);
  });
});
