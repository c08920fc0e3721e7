import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { emptySchedulingRules, type CoverageGroup, type NeedCell, type Role, type ShiftPattern } from "../../frame/records";
import { unsavedNow } from "../../frame/unsaved";
import { pressOnceSeen } from "../../testing/testQuestion";
import { monthStore, onConditionsChanged } from "../../stores/monthStore";
import { staffStore } from "../../stores/staffStore";
import { deferred, installFakeHost, markLoaded, storesAsStarted, type FakeHost } from "../../testing/testBridge";
import { MakeDialog } from "../shift/MakeDialog";
import { CalendarCard } from "./CalendarCard";
import { CoverageCard } from "./CoverageCard";
import { DayNeedsCard } from "./DayNeedsCard";
import { PatternTableCard } from "./PatternTableCard";
import { RoleTableCard } from "./RoleTableCard";
import { T } from "../../dictionary";
import { SchedulingRulesCard } from "./rules/SchedulingRulesCard";

const month0 = monthStore.getState();
const roles: Role[] = [{ id: 1, name: "ホール", sortOrder: 1, active: true }];
const patterns: ShiftPattern[] = [
  { id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 },
  { id: 11, name: "遅番", startMin: 840, endMin: 1320, breakMin: 45, sortOrder: 2 },
];
const defaults: Record<string, { roleId: number; patternId: number; count: number }[]> = {
  busy: [{ roleId: 1, patternId: 10, count: 3 }],
  normal: [{ roleId: 1, patternId: 10, count: 2 }],
  quiet: [],
};
const group: CoverageGroup = { id: 3, name: "朝", roleIds: [1], normal: 1, busy: 1, quiet: 0, sortOrder: 1 };
let host: FakeHost;
// How often a card said it saved, and how often the conditions were told changed.
let saved = 0;
let conditionsTold = 0;
onConditionsChanged(() => void conditionsTold++);
const flush = () => act(async () => {
  for (let i = 0; i < 6; i++) await Promise.resolve();
});
const sent = (name: string) => host.calls.filter((c) => c[0] === name).map((c) => c[1]);

beforeEach(() => {
  host = installFakeHost({
    get_needs: (a) => defaults[a.dayKind as string],
    save_needs: () => null,
    get_need_override: () => [],
    save_need_override: () => null,
    save_calendar_day: () => null,
    list_calendar: () => [],
    list_wishes: () => [],
    build_plan_input: () => ({ days: [], needs: [] }),
  });
  monthStore.setState({ year: 2026, month: 5, calendar: [], store: null, rules: null, schedulingDraft: null, patterns });
});
afterEach(() => {
  cleanup();
  monthStore.setState(month0, true);
});

describe("the day needs card", () => {
  it("saves the edited kind before showing another", async () => {
    render(<DayNeedsCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "忙しい日" }));
    await flush();
    fireEvent.change(screen.getByLabelText("ホール 遅番"), { target: { value: "150" } });
    expect((screen.getByLabelText("ホール 遅番") as HTMLInputElement).value).toBe("99");
    fireEvent.change(screen.getByLabelText("ホール 早番"), { target: { value: "0" } });
    fireEvent.click(screen.getByRole("button", { name: "ひまな日" }));
    await flush();
    expect(sent("save_needs")).toEqual([{ dayKind: "busy", cells: [{ roleId: 1, patternId: 11, count: 99 }] }]);
    expect(sent("get_needs").map((a) => a.dayKind)).toEqual(["normal", "busy", "quiet"]);
  });

  it("shows the chosen kind's cells when the kind left answers after it", async () => {
    const normal = deferred<unknown>();
    host.answers.get_needs = (a) => (a.dayKind === "normal" ? normal.promise : defaults[a.dayKind as string]);
    render(<DayNeedsCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "忙しい日" }));
    await flush();
    normal.resolve(defaults.normal);
    await flush();
    expect((screen.getByLabelText("ホール 早番") as HTMLInputElement).value).toBe("3");
  });

  it.each([
    ["saved, then read again", null],
    ["kept on the grid with why, nothing read over them", "店のデータを置いている場所に書き込めません。"],
  ])("edits meeting a pattern added are %s", async (_, refusal) => {
    const stored = { ...defaults };
    host.answers.get_needs = (a) => stored[a.dayKind as string];
    host.answers.save_needs = (a) => {
      if (refusal !== null) return Promise.reject(refusal);
      stored[a.dayKind as string] = a.cells as (typeof stored)[string];
      return null;
    };
    const card = (list: ShiftPattern[]) => <DayNeedsCard roles={roles} patterns={list} onSaved={() => undefined} />;
    const { rerender } = render(card(patterns));
    await flush();
    fireEvent.change(screen.getByLabelText("ホール 遅番"), { target: { value: "4" } });
    conditionsTold = 0;
    rerender(card([...patterns, { id: 12, name: "通し", startMin: 600, endMin: 1320, breakMin: 60, sortOrder: 3 }]));
    await flush();
    const typed = [
      { roleId: 1, patternId: 10, count: 2 },
      { roleId: 1, patternId: 11, count: 4 },
    ];
    expect(sent("save_needs")).toEqual([{ dayKind: "normal", cells: typed }]);
    expect(sent("get_needs")).toHaveLength(refusal === null ? 2 : 1);
    expect((screen.getByLabelText("ホール 遅番") as HTMLInputElement).value).toBe("4");
    // Stored after the pattern's own save told of it, the needs tell of themselves.
    expect(conditionsTold).toBe(refusal === null ? 1 : 0);
    if (refusal === null) {
      expect(stored.normal).toEqual(typed);
      return;
    }
    expect(screen.getByText(refusal)).toBeTruthy();
    // Still edits to save: choosing another kind saves them first, and stays while that fails.
    fireEvent.click(screen.getByRole("button", { name: "忙しい日" }));
    await flush();
    expect(sent("save_needs")).toHaveLength(2);
    expect(screen.getByRole("button", { name: "ふつうの日" }).getAttribute("aria-pressed")).toBe("true");
    expect((screen.getByLabelText("ホール 遅番") as HTMLInputElement).value).toBe("4");
  });

  it("switches without saving when nothing was edited", async () => {
    render(<DayNeedsCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "忙しい日" }));
    await flush();
    expect(sent("save_needs")).toEqual([]);
  });

  // What the card shows is compared with what is stored: a count typed back is nothing typed, which
  // the window's close does not ask about and another kind does not save.
  it("holds nothing once a count is typed back to the stored one", async () => {
    render(<DayNeedsCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
    await flush();
    fireEvent.change(screen.getByLabelText("ホール 早番"), { target: { value: "5" } });
    expect(unsavedNow().map((h) => h.what)).toEqual([T.conditions.needsTitle + "（" + T.conditions.kind.normal + "）"]);
    fireEvent.change(screen.getByLabelText("ホール 早番"), { target: { value: "2" } });
    expect(unsavedNow()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "忙しい日" }));
    await flush();
    expect(sent("save_needs")).toEqual([]);
  });
});

describe("needs that failed to load", () => {
  // The kind's defaults, and a day's own needs: a grid of nobody needed would be saved as typed.
  it.each<[string, () => void, string]>([
    ["a kind's defaults", () => render(<DayNeedsCard roles={roles} patterns={patterns} onSaved={() => undefined} />), "get_needs"],
    [
      "a day's own needs",
      () => {
        render(<CalendarCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
        fireEvent.click(screen.getByRole("button", { name: /^4/ }));
      },
      "get_need_override",
    ],
  ])("are told for %s with a retry, never as a grid to save", async (_, show, command) => {
    const answer = host.answers[command];
    host.answers[command] = () => Promise.reject("読めません");
    show();
    await flush();
    expect(screen.getByText("読めません")).toBeTruthy();
    expect(screen.queryByLabelText("ホール 早番")).toBeNull();
    expect(screen.queryByRole("button", { name: "保存する" })).toBeNull();
    host.answers[command] = answer;
    fireEvent.click(screen.getByText("もう一度読む"));
    await flush();
    expect((screen.getByLabelText("ホール 早番") as HTMLInputElement).value).toBe("2");
    expect(sent("save_needs")).toEqual([]);
    expect(sent("save_need_override")).toEqual([]);
  });
});

// A row the store refused keeps what was typed, marked, with why beside it, whatever another row
// does: another row stored (and 保存しました shown) takes nothing from it.
describe("a refused row among others", () => {
  const two: Role[] = [...roles, { id: 2, name: "キッチン", sortOrder: 2, active: true }];
  it.each([
    ["a pattern", "save_pattern", () => <PatternTableCard patterns={patterns} onSaved={() => void saved++} />, [`${T.conditions.colName} 1`, `${T.conditions.colName} 2`]],
    ["a role", "rename_role", () => <RoleTableCard roles={two} onSaved={() => void saved++} />, [`${T.roleCard.colName} ホール`, `${T.roleCard.colName} キッチン`]],
  ])("%s keeps its refusal when another is stored", async (_, command, card, [first, second]) => {
    saved = 0;
    host.answers.role_usage = () => ({ staff: 0, needs: 0, dayNeeds: 0, coverage: 0 });
    host.answers.list_patterns = () => patterns;
    host.answers.list_roles = () => two;
    host.answers.list_staff = () => [];
    let refuse = true;
    host.answers[command] = () => (refuse ? Promise.reject("ほかのソフトがお店のデータを使っています。") : null);
    render(card());
    await flush();
    const type = async (label: string, text: string) => {
      const field = screen.getByLabelText<HTMLInputElement>(label);
      act(() => field.focus());
      fireEvent.change(field, { target: { value: text } });
      act(() => field.blur());
      await flush();
    };
    await type(first, "朝の係");
    refuse = false;
    await type(second, "夜の係");
    expect(saved).toBe(1);
    const refused = screen.getByLabelText<HTMLInputElement>(first);
    expect([refused.value, refused.getAttribute("aria-invalid")]).toEqual(["朝の係", "true"]);
    expect(screen.getAllByRole("alert").map((a) => a.textContent)).toEqual([T.change.notSaved + "ほかのソフトがお店のデータを使っています。"]);
  });
});

describe("the pattern table", () => {
  it("asks to delete a pattern only with the count of its shifts as read", async () => {
    let answers = false;
    host.answers.pattern_in_use = () => (answers ? 3 : Promise.reject("読めません"));
    render(<PatternTableCard patterns={patterns} onSaved={() => undefined} />);
    fireEvent.click(screen.getAllByText(T.conditions.remove)[0]);
    await flush();
    expect(screen.getByText("読めません")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
    answers = true;
    fireEvent.click(screen.getAllByText(T.conditions.remove)[0]);
    await flush();
    expect(screen.getByRole("dialog").textContent).toContain(T.check.deletePattern("早番", 3));
  });
});

// A row's deletion is asked once, however its 消す is pressed again (a key held down, the button
// focused again as the question closes): a row asked about, being deleted or gone raises no second
// question and sends no second deletion; one the store refused to delete may be asked about again.
describe("a row on its way out", () => {
  it.each<[string, () => ReactElement, string, string, string]>([
    ["a pattern", () => <PatternTableCard patterns={patterns} onSaved={() => undefined} />, T.conditions.remove, T.confirm.delete, "delete_pattern"],
    ["a coverage group", () => <CoverageCard coverage={[group]} roles={roles} onSaved={() => undefined} />, T.conditions.remove, T.confirm.delete, "delete_coverage_group"],
    ["a role", () => <RoleTableCard roles={roles} onSaved={() => undefined} />, T.roleCard.remove, T.roleCard.remove, "delete_role"],
  ])("%s is asked about and deleted once", async (_, card, rowButton, okButton, command) => {
    Object.assign(host.answers, {
      pattern_in_use: () => 0,
      role_usage: () => ({ staff: 0, needs: 0, dayNeeds: 0, coverage: 0 }),
      list_patterns: () => patterns,
      list_coverage_groups: () => [group],
      list_roles: () => roles,
      list_staff: () => [],
    });
    const answers = [deferred<unknown>(), deferred<unknown>()];
    host.answers[command] = () => answers[sent(command).length - 1].promise;
    render(card());
    await flush();
    const row = () => screen.getAllByRole("button", { name: rowButton })[0];
    const dialogs = () => screen.queryAllByRole("dialog");
    fireEvent.click(row());
    fireEvent.click(row());
    await flush();
    fireEvent.click(row());
    await flush();
    expect(dialogs()).toHaveLength(1);
    // Going on cannot be taken back: the focus starts on the way back.
    expect(document.activeElement).toBe(within(dialogs()[0]).getByRole("button", { name: T.confirm.cancel }));

    await pressOnceSeen(within(dialogs()[0]).getByRole("button", { name: okButton }));
    fireEvent.click(row());
    await flush();
    expect(dialogs()).toHaveLength(0);
    answers[0].reject("ほかのソフトがお店のデータを使っています。");
    await flush();
    fireEvent.click(row());
    await flush();
    expect(dialogs()).toHaveLength(1);

    await pressOnceSeen(within(dialogs()[0]).getByRole("button", { name: okButton }));
    answers[1].resolve(null);
    await flush();
    fireEvent.click(row());
    await flush();
    expect(dialogs()).toHaveLength(0);
    expect(sent(command)).toHaveLength(2);
  });
});

describe("the role table", () => {
  const two: Role[] = [...roles, { id: 2, name: "キッチン", sortOrder: 2, active: true }];
  const used = { staff: 2, needs: 1, dayNeeds: 0, coverage: 0 };
  const usageCell = (name: string) =>
    (screen.getByLabelText(T.roleCard.colName + " " + name).closest("tr") as HTMLTableRowElement).cells[1].textContent;

  it("tells a usage that failed in its row with a retry, never waiting on, and reads it again", async () => {
    let fails = true;
    host.answers.role_usage = (a) => (a.id === 2 && fails ? Promise.reject("読めません") : used);
    render(<RoleTableCard roles={two} onSaved={() => undefined} />);
    await flush();
    expect(usageCell("ホール")).toBe(T.roleCard.usedBy(2, 1, 0, 0));
    expect(usageCell("キッチン")).toBe("読めません" + T.loadFailed.retry);
    fails = false;
    fireEvent.click(screen.getByRole("button", { name: T.loadFailed.retry }));
    await flush();
    expect(usageCell("キッチン")).toBe(T.roleCard.usedBy(2, 1, 0, 0));
  });

  it("asks to remove a role only from its usage as read afresh", async () => {
    let reads = 0;
    // Read for the row, then failing when asked afresh, then read again.
    host.answers.role_usage = () => (++reads === 2 ? Promise.reject("読めません") : used);
    render(<RoleTableCard roles={roles} onSaved={() => undefined} />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: T.roleCard.remove }));
    await flush();
    expect(screen.getByText("読めません")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: T.roleCard.remove }));
    await flush();
    expect(screen.getByRole("dialog").textContent).toContain(T.roleCard.cannotRemove("ホール", T.roleCard.usedBy(2, 1, 0, 0)).split("\n")[0]);
    expect(sent("delete_role")).toEqual([]);
  });
});

describe("the calendar card", () => {
  it("starts a day without an override from its kind's defaults and saves them as the date's own, zeros included", async () => {
    monthStore.setState({ calendar: [{ date: "2026-05-03", kind: "busy", note: "" }] });
    render(<CalendarCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
    fireEvent.click(screen.getByRole("button", { name: /^3忙しい日/ }));
    await flush();
    expect((screen.getByLabelText("ホール 早番") as HTMLInputElement).value).toBe("3");
    fireEvent.click(screen.getByRole("button", { name: "保存する" }));
    await flush();
    expect(sent("save_need_override")).toEqual([
      {
        date: "2026-05-03",
        cells: [
          { roleId: 1, patternId: 10, count: 3 },
          { roleId: 1, patternId: 11, count: 0 },
        ],
      },
    ]);
  });

  it("shows nobody for a closed day without an override, and the day's date with its weekday", async () => {
    monthStore.setState({ calendar: [{ date: "2026-05-04", kind: "closed", note: "" }] });
    render(<CalendarCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
    fireEvent.click(screen.getByRole("button", { name: /^4/ }));
    await flush();
    expect(screen.getByText("5月4日（月）")).toBeTruthy();
    expect((screen.getByLabelText("ホール 早番") as HTMLInputElement).value).toBe("0");
    expect(sent("get_needs")).toEqual([]);
  });
});

// The month table and the make dialog tell each day's needed headcount as the month was read: a
// save that changes it reads the month again, so that both tell what is stored at once.
describe("the needed headcount of each day", () => {
  const dates = Array.from({ length: 31 }, (_, i) => `2026-05-${String(i + 1).padStart(2, "0")}`);
  const earlyOf = (a: Record<string, unknown>) => (a.cells as NeedCell[]).find((c) => c.patternId === 10)?.count ?? 0;

  afterEach(() => storesAsStarted());

  it.each<[string, () => Promise<void>, [number, number]]>([
    [
      "a kind of day's needs are saved",
      async () => {
        render(<DayNeedsCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
        await flush();
        fireEvent.change(screen.getByLabelText("ホール 早番"), { target: { value: "6" } });
        fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
      },
      [6, 6],
    ],
    [
      "one day's needs are saved",
      async () => {
        render(<CalendarCard roles={roles} patterns={patterns} onSaved={() => undefined} />);
        fireEvent.click(screen.getByRole("button", { name: "1" }));
        await flush();
        fireEvent.change(screen.getByLabelText("ホール 早番"), { target: { value: "6" } });
        fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
      },
      [6, 4],
    ],
    [
      "a pattern that was needed is deleted",
      async () => {
        render(<PatternTableCard patterns={patterns} onSaved={() => undefined} />);
        fireEvent.click(screen.getAllByText(T.conditions.remove)[0]);
        await flush();
        await pressOnceSeen(within(screen.getByRole("dialog")).getByRole("button", { name: T.confirm.delete }));
      },
      [0, 0],
    ],
  ])("follow what is stored once %s", async (_, save, [first, second]) => {
    let kindNeed = 4;
    const dayNeeds: Record<string, number> = {};
    let earlyKept = true;
    Object.assign(host.answers, {
      build_plan_input: () => ({
        days: dates.map((date, index) => ({ index, date, weekday: (5 + index) % 7, open: true, kind: "normal", note: "" })),
        needs: earlyKept ? dates.map((date, day) => ({ day, roleId: 1, patternId: 10, count: dayNeeds[date] ?? kindNeed })) : [],
      }),
      save_needs: (a: Record<string, unknown>) => ((kindNeed = earlyOf(a)), null),
      save_need_override: (a: Record<string, unknown>) => ((dayNeeds[a.date as string] = earlyOf(a)), null),
      pattern_in_use: () => 0,
      delete_pattern: () => ((earlyKept = false), null),
      list_patterns: () => (earlyKept ? patterns : patterns.slice(1)),
      diagnose_before: () => [],
    });
    staffStore.setState({ staff: [{ id: 1, name: "佐藤", status: "active", roleIds: [1] }] as never });
    await act(() => monthStore.getState().reloadMonth());
    markLoaded();
    expect(monthStore.getState().needByDay.slice(0, 2)).toEqual([4, 4]);

    await save();
    await flush();
    expect(monthStore.getState().needByDay.slice(0, 2)).toEqual([first, second]);
    cleanup();
    render(<MakeDialog onClose={() => undefined} onShowConcerns={() => undefined} />);
    await flush();
    expect(screen.getByText("・" + T.make.knownNeed(first))).toBeTruthy();
  });
});

describe("the scheduling rules card", () => {
  it("keeps the working copy after a refused save and shows the core's sentence", async () => {
    host.answers.save_scheduling_rules = () => {
      throw "営業時間の時間帯を確認してください";
    };
    render(<SchedulingRulesCard />);
    const save = screen.getByRole("button", { name: "この条件を保存" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("月曜"), { target: { value: "own" } });
    expect(screen.getByText("変更はまだ保存されていません")).toBeTruthy();
    fireEvent.click(save);
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("営業時間の時間帯を確認してください");
    const draft = monthStore.getState().schedulingDraft!;
    expect(draft.openingHours[1]).toEqual([{ startMin: 540, endMin: 1080 }]);
    expect(sent("save_scheduling_rules")).toEqual([{ rules: draft }]);
  });

  it("is unchanged again when an edit is taken back, and drops the copy on request", async () => {
    monthStore.setState({ rules: { ...emptySchedulingRules, openingHours: [null, null] } });
    render(<SchedulingRulesCard />);
    fireEvent.change(screen.getByLabelText("火曜"), { target: { value: "closed" } });
    expect(screen.getByText("変更はまだ保存されていません")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "保存前の状態に戻す" }));
    expect(monthStore.getState().schedulingDraft).toBeNull();
    expect(screen.queryByText("変更はまだ保存されていません")).toBeNull();
  });

  it("adds a pair once and names the duplicate", async () => {
    const { staffStore } = await import("../../stores/staffStore");
    const s = (id: number, name: string) => ({ id, name }) as never;
    staffStore.setState({ staff: [s(4, "佐藤"), s(2, "鈴木")] });
    render(<SchedulingRulesCard />);
    fireEvent.click(screen.getByRole("tab", { name: "同時勤務を避ける" }));
    const pick = () => {
      fireEvent.change(screen.getByLabelText("ひとり目"), { target: { value: "4" } });
      fireEvent.change(screen.getByLabelText("ふたり目"), { target: { value: "2" } });
      fireEvent.click(screen.getByRole("button", { name: "組み合わせを追加" }));
    };
    pick();
    expect(monthStore.getState().schedulingDraft!.pairs).toEqual([{ staffA: 2, staffB: 4, sameDay: false }]);
    expect(within(screen.getByRole("list")).getByText("鈴木 ・ 佐藤")).toBeTruthy();
    pick();
    expect(screen.getByText("その組み合わせは登録済みです")).toBeTruthy();
    expect(monthStore.getState().schedulingDraft!.pairs).toHaveLength(1);
    staffStore.setState({ staff: [] });
  });
});
