import { describe, expect, it } from "vitest";
import { T } from ".";

describe("dictionary templates", () => {
  it.each([
    [0, "0分"],
    [90, "1時間30分"],
    [120, "2時間"],
    [59.6, "1時間"],
    [-5, "0分"],
    [45, "45分"],
  ])("format.hours(%s) = %s", (m, t) => expect(T.format.hours(m)).toBe(t));

  it.each([
    [1234567, "1,234,567円"],
    [0, "0円"],
    [999, "999円"],
    [1000, "1,000円"],
  ])("format.yen(%s) = %s", (a, t) => expect(T.format.yen(a)).toBe(t));

  it.each([
    [1, "1つ"],
    [9, "9つ"],
    [10, "10個"],
    [13, "13個"],
    [0, "0個"],
  ])("format.pieces(%s) = %s", (n, t) => expect(T.format.pieces(n)).toBe(t));

  it("counts concerns with the same counter wherever a count is told", () => {
    expect(T.concerns.title(3)).toBe("気になるところ（3つ）");
    expect(T.concerns.title(13)).toBe("気になるところ（13個）");
    expect(T.change.concernsUp(12)).toBe("気になるところが12個増えました");
    expect(T.change.concernsDown(2)).toBe("気になるところが2つ減りました");
    expect(T.make.doneConcerns(10)).toBe("気になるところが10個あります");
    expect(T.save.concernsBefore(4)).toBe("気になるところが4つあります");
  });

  it("writes time ranges, dates and months", () => {
    expect(T.format.time("9:00", "1:30", true)).toBe("9:00〜翌1:30");
    expect(T.format.time("9:00", "17:00")).toBe("9:00〜17:00");
    expect(T.format.date(1, 5, "月")).toBe("1月5日（月）");
    expect(T.format.yearMonth(2026, 1)).toBe("2026年 1月");
    expect(T.toolbar.dayRange(1, 31)).toBe("1日 〜 31日");
    expect(T.format.weekdays).toEqual(["日", "月", "火", "水", "木", "金", "土"]);
  });

  it("fills the setup summary, with a stand-in for an empty store name", () => {
    expect(T.setup.readyDid("", 2, 5)).toBe("お店: （名前はあとで） ／ 勤務パターン: 2種類 ／ スタッフ: 5人");
    expect(T.setup.readyDid("まる", 1, 0)).toBe("お店: まる ／ 勤務パターン: 1種類 ／ スタッフ: 0人");
  });

  it("mentions shifts in use only when there are some", () => {
    expect(T.check.deletePattern("早番", 0)).not.toContain("件");
    expect(T.check.deletePattern("早番", 3)).toContain("・入っている勤務 3件 は「いつもと違う時間」に変わります（時間は残ります）\n");
    expect(T.check.deletePattern("早番", 0)).toBe(
      "「早番」を消します。\n\n・「必要な人数」の表から、この列がなくなります\n・その日だけ人数を変えていた設定も、なくなります\n\nこの操作は元に戻せません。",
    );
  });

  it("sends the user to the checkbox under the name it shows", () => {
    expect(T.staffForm.savedHidden).toContain("「" + T.staff.showRetired + "」");
  });

  it("keeps the sections in the dictionary's order", () => {
    expect(Object.keys(T).slice(0, 6)).toEqual(["app", "nav", "toolbar", "table", "cell", "trouble"]);
    expect(Object.keys(T)).toHaveLength(41);
    expect(Object.keys(T).at(-1)).toBe("loadFailed");
  });
});
