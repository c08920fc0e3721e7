import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { T } from "../dictionary";
import type { DayWish, PlanInput, SchedulingRules, Store } from "../frame/records";
import { emptySchedulingRules } from "../frame/records";
import { createStore } from "./createStore";
import { loaded } from "../frame/load";
import { monthKey, monthStore, needsByDay, SHOP_KEY } from "./monthStore";
import { staffStore } from "./staffStore";
import { deferred, installFakeHost } from "../testing/testBridge";

const store: Store = {
  name: "まる",
  openWeekdays: 127,
  openFrom: null,
  openTo: null,
  costLocked: false,
  setupStep: 9,
  hasPin: false,
};

function plan(days: { date: string; weekday: number; open: boolean }[], needs: PlanInput["needs"] = []): PlanInput {
  return { days: days.map((d, index) => ({ index, ...d })), needs };
}

describe("createStore", () => {
  it("merges partial states, skips identical results and tells subscribers new and old", () => {
    const s = createStore<{ a: number; b: number; bump: () => void }>((set) => ({
      a: 1,
      b: 2,
      bump: () => set((st) => ({ a: st.a + 1 })),
    }));
    const seen: [number, number][] = [];
    s.subscribe((now, before) => seen.push([now.a, before.a]));
    s.getState().bump();
    expect(s.getState()).toMatchObject({ a: 2, b: 2 });
    s.setState((st) => st);
    expect(seen).toEqual([[2, 1]]);
    s.setState({ a: 5, b: 6, bump: s.getState().bump }, true);
    expect(s.getState().a).toBe(5);
    expect(s.getInitialState().a).toBe(1);
  });
});

describe("needsByDay", () => {
  const days = [
    { date: "2026-01-01", weekday: 4, open: false },
    { date: "2026-01-02", weekday: 5, open: true },
    { date: "2026-01-03", weekday: 6, open: true },
    { date: "2026-01-04", weekday: 0, open: true },
  ];
  const rules: SchedulingRules = {
    ...emptySchedulingRules,
    weekdayNeeds: [[], null, null, null, null, null, [{ startMin: 540, endMin: 600, total: 2 }, { startMin: 600, endMin: 700, total: 4 }]],
    dateNeeds: [{ date: "2026-01-02", needs: [{ startMin: 0, endMin: 60, total: 3 }] }],
  };

  it("takes a date's needs, then the weekday's, then the legacy cells, and 0 on closed days", () => {
    const p = plan(days, [
      { day: 0, count: 9 },
      { day: 3, count: 1 },
      { day: 3, count: 2 },
    ]);
    // Sunday has an empty weekday list, which counts as set: 0, not the legacy 3.
    expect(needsByDay(p, rules)).toEqual([0, 3, 4, 0]);
    expect(needsByDay(p, emptySchedulingRules)).toEqual([0, 0, 0, 3]);
  });
});

describe("monthStore", () => {
  const initial = monthStore.getState();
  beforeEach(() => monthStore.setState({ ...initial, year: 2026, month: 1 }, true));
  afterEach(() => delete window.__harvoBridge);

  function fullHost(wishes: DayWish[] = []) {
    return installFakeHost({
      get_store: () => store,
      list_patterns: () => [{ id: 1, name: "早番", startMin: 540, endMin: 1020, breakMin: 60, sortOrder: 1 }],
      list_coverage_groups: () => [],
      list_calendar: () => [{ date: "2026-01-03", kind: "closed", note: "" }],
      list_wishes: () => wishes,
      build_plan_input: ({ year, month }) =>
        plan([{ date: `${year}-${String(month).padStart(2, "0")}-01`, weekday: 0, open: true }], [{ day: 0, count: 2 }]),
      get_scheduling_rules: () => emptySchedulingRules,
    });
  }

  it("loads everything of the month with the wrappers' keys", async () => {
    const host = fullHost();
    await monthStore.getState().load();
    const s = monthStore.getState();
    expect(s).toMatchObject({ loaded: true, error: null, store, needByDay: [2] });
    expect(host.calls).toContainEqual(["list_calendar", { year: 2026, month: 1 }]);
    expect(host.calls).toContainEqual(["build_plan_input", { year: 2026, month: 1 }]);
    expect(s.dayKindOf(2)).toBe("closed");
    expect(s.isOpen(2)).toBe(false);
    expect(s.dayKindOf(3)).toBe("normal");
  });

  // The failure is told once, by the views waiting for the load (with a retry), not also as an
  // action's failure.
  it("tells a failed load in the user's text by its status alone, and still counts as loaded", async () => {
    const host = fullHost();
    host.answers.get_store = () => {
      throw "database is locked";
    };
    await monthStore.getState().load();
    const failed = { kind: "failed", error: T.err.busy };
    expect(monthStore.getState()).toMatchObject({ loaded: true, error: null, store: null, shopStatus: failed, monthStatus: failed });
    host.answers.list_wishes = () => Promise.reject("読めません");
    await monthStore.getState().reloadMonth();
    expect(monthStore.getState()).toMatchObject({ error: null, monthStatus: { kind: "failed", error: "読めません" } });
  });

  it("crosses the year going back and reloads that month", async () => {
    const host = fullHost();
    await monthStore.getState().goPrevMonth();
    expect(monthStore.getState()).toMatchObject({ year: 2025, month: 12 });
    expect(host.calls).toContainEqual(["list_wishes", { year: 2025, month: 12 }]);
    expect(monthStore.getState().planDays[0].date).toBe("2025-12-01");
  });

  it("cycles a rest wish on screen first and takes it back when the native side refuses", async () => {
    const held = deferred<null>();
    const host = installFakeHost({ set_wish: () => held.promise, clear_wish: () => null });
    const pending = monthStore.getState().cycleRestWish(7, 4);
    // Shown before the reply arrives.
    expect(monthStore.getState().wishOf(7, 4)?.kind).toBe("prefer_rest");
    expect(host.calls).toEqual([
      ["set_wish", { wish: { staffId: 7, date: "2026-01-05", kind: "prefer_rest", fromMin: null, toMin: null } }],
    ]);
    held.reject("この人はもう在籍していません");
    await expect(pending).rejects.toBe("この人はもう在籍していません");
    expect(monthStore.getState().wishes).toEqual([]);
  });

  // Two clicks on one cell while the store is held: the first (できれば休み) is refused, the second
  // (必ず休み) is stored once the store is free. The list shown is read again once both have answered.
  it.each<[string, () => unknown, DayWish["kind"] | undefined, { kind: string } | null]>([
    ["read again", () => [{ staffId: 7, date: "2026-01-05", kind: "must_rest", fromMin: null, toMin: null }], "must_rest", null],
    ["not read again", () => Promise.reject("読めません"), "prefer_rest", { kind: "failed" }],
  ])("shows what the store holds after overlapping rest wishes, one refused (%s)", async (_, listWishes, shown, status) => {
    const first = deferred<null>();
    const host = installFakeHost({ set_wish: (a) => ((a.wish as DayWish).kind === "prefer_rest" ? first.promise : null), list_wishes: listWishes });
    monthStore.setState({ monthStatus: loaded(monthKey(2026, 1)) });
    const one = monthStore.getState().cycleRestWish(7, 4);
    const two = monthStore.getState().cycleRestWish(7, 4);
    expect(monthStore.getState().wishOf(7, 4)?.kind).toBe("must_rest");
    first.reject("いま別の処理をしています。");
    await expect(one).rejects.toBe("いま別の処理をしています。");
    await two;
    expect(host.names()).toEqual(["set_wish", "set_wish", "list_wishes"]);
    // Not known, never guessed: a list that cannot be read is told failed.
    if (status === null) expect(monthStore.getState().wishOf(7, 4)?.kind).toBe(shown);
    expect(monthStore.getState().monthStatus).toMatchObject(status ?? loaded(monthKey(2026, 1)));
  });

  it.each([
    ["prefer_rest", "must_rest", "set_wish"],
    ["must_rest", null, "clear_wish"],
    ["time", "prefer_rest", "set_wish"],
  ] as const)("moves a %s wish on to %s", async (from, to, sent) => {
    const host = installFakeHost({ set_wish: () => null, clear_wish: () => null });
    const other: DayWish = { staffId: 8, date: "2026-01-01", kind: "must_rest", fromMin: null, toMin: null };
    monthStore.setState({
      wishes: [{ staffId: 7, date: "2026-01-01", kind: from, fromMin: 600, toMin: 900 }, other],
    });
    await monthStore.getState().cycleRestWish(7, 0);
    expect(monthStore.getState().wishOf(7, 0)?.kind).toBe(to ?? undefined);
    expect(monthStore.getState().wishOf(8, 0)).toEqual(other);
    expect(host.names()).toEqual([sent]);
    if (sent === "clear_wish") expect(host.calls[0][1]).toEqual({ staffId: 7, date: "2026-01-01" });
  });

  it("tells a month that failed to load as failed for that month, and keeps the shop as read", async () => {
    const host = fullHost();
    await monthStore.getState().load();
    host.answers.list_wishes = () => Promise.reject("読めません");
    await monthStore.getState().goNextMonth();
    const s = monthStore.getState();
    expect(s.monthStatus).toEqual({ kind: "failed", error: "読めません" });
    expect(s.shopStatus).toEqual(loaded(SHOP_KEY));
    host.answers.list_wishes = () => [];
    await monthStore.getState().reloadMonth();
    expect(monthStore.getState().monthStatus).toEqual(loaded(monthKey(2026, 2)));
    expect(monthStore.getState().planDays[0].date).toBe("2026-02-01");
  });

  // A change that was made is done even where the shop cannot be read again after it: the shop is
  // told as failed, the change not as refused (a second press would make it twice).
  it.each<[string, () => Promise<void>, string]>([
    ["the store saved", () => monthStore.getState().saveStoreInfo(store), "save_store"],
    ["patterns changed", () => monthStore.getState().reloadPatterns(), "list_patterns"],
    ["coverage changed", () => monthStore.getState().reloadCoverage(), "list_coverage_groups"],
  ])("after %s, a failed reading of the shop is the shop's", async (_, change, asked) => {
    const host = fullHost();
    host.answers.save_store = () => null;
    await monthStore.getState().load();
    const reads = ["get_store", "list_patterns", "list_coverage_groups"] as const;
    const answers = reads.map((name) => host.answers[name]);
    for (const name of reads) host.answers[name] = () => Promise.reject("読めません");
    await change();
    expect(monthStore.getState()).toMatchObject({ shopStatus: { kind: "failed", error: "読めません" }, error: null });
    // Read again only where the rest of the shop was read: a failed shop is read whole.
    host.calls.length = 0;
    reads.forEach((name, i) => (host.answers[name] = answers[i]));
    await change();
    expect(host.names()).toContain("get_scheduling_rules");
    expect(host.names()).toContain(asked);
    expect(monthStore.getState().shopStatus).toEqual(loaded(SHOP_KEY));
  });

  it("keeps what is shown while the same shop and month are read again, and waits for another month", async () => {
    const host = fullHost();
    await monthStore.getState().load();
    const held = deferred<SchedulingRules>();
    host.answers.get_scheduling_rules = () => held.promise;
    const again = monthStore.getState().load();
    // A reload after a save keeps its view, and whatever is being edited in it.
    expect(monthStore.getState().shopStatus).toEqual(loaded(SHOP_KEY));
    expect(monthStore.getState().monthStatus).toEqual(loaded(monthKey(2026, 1)));
    held.resolve(emptySchedulingRules);
    await again;
    const next = monthStore.getState().goNextMonth();
    expect(monthStore.getState().monthStatus.kind).toBe("loading");
    await next;
  });

  it("takes no month's records from a load whose month the user has left meanwhile", async () => {
    const host = fullHost();
    const january = deferred<SchedulingRules>();
    host.answers.get_scheduling_rules = () => january.promise;
    const first = monthStore.getState().load();
    const february = monthStore.getState().goNextMonth();
    await february;
    january.resolve(emptySchedulingRules);
    await first;
    const s = monthStore.getState();
    expect(s.monthStatus).toEqual(loaded(monthKey(2026, 2)));
    expect(s.planDays[0].date).toBe("2026-02-01");
    expect(s.shopStatus).toEqual(loaded(SHOP_KEY));
  });

  it("changes a time wish on screen only after the native side took it", async () => {
    installFakeHost({
      set_wish: () => {
        throw "時間の形が違います";
      },
    });
    await expect(monthStore.getState().setTimeWish(7, 0, 600, 900)).rejects.toBe("時間の形が違います");
    expect(monthStore.getState().wishes).toEqual([]);
  });
});

describe("staffStore", () => {
  const initial = staffStore.getState();
  beforeEach(() => staffStore.setState(initial, true));
  afterEach(() => delete window.__harvoBridge);

  it("loads roles and staff with the current retired flag", async () => {
    const host = installFakeHost({ list_roles: () => [{ id: 1 }], list_staff: () => [{ id: 3 }] });
    await staffStore.getState().setIncludeRetired(true);
    await staffStore.getState().load();
    expect(host.calls).toContainEqual(["list_staff", { includeRetired: true }]);
    expect(staffStore.getState()).toMatchObject({ loading: false, loaded: true, staff: [{ id: 3 }] });
  });

  // A list read again after a change that cannot be read no longer tells what is stored; the change
  // itself was made, so it is done (the caller is not told to make it again).
  it.each<[string, () => Promise<unknown>, string | null]>([
    ["showing the retired", () => staffStore.getState().setIncludeRetired(true), null],
    ["a save", () => staffStore.getState().save({ id: null } as never), "save_staff"],
    ["a new role", () => staffStore.getState().addRole("レジ"), "add_role"],
  ])("tells the lists as failed when they cannot be read again after %s", async (_, change, made) => {
    const host = installFakeHost({ list_roles: () => [], list_staff: () => [{ id: 3 }], save_staff: () => 4, add_role: () => 5 });
    await staffStore.getState().load();
    expect(staffStore.getState().status.kind).toBe("loaded");
    host.answers.list_staff = () => Promise.reject("読めません");
    host.answers.list_roles = () => Promise.reject("読めません");
    await change();
    expect(staffStore.getState().status).toEqual({ kind: "failed", error: "読めません" });
    if (made) expect(host.names().filter((n) => n === made)).toHaveLength(1);
  });

  // One list read again makes the lists read only where the other was read too.
  it.each([
    ["read", () => [{ id: 3 }], ["add_role", "list_roles"]],
    ["failed", () => Promise.reject("読めません"), ["add_role", "list_roles", "list_staff"]],
  ] as const)("after a new role, reads only the roles where the lists were %s before", async (_, firstStaff, asked) => {
    const host = installFakeHost({ list_roles: () => [], list_staff: firstStaff, add_role: () => 5 });
    await staffStore.getState().load();
    host.answers.list_staff = () => [{ id: 3 }];
    host.answers.list_roles = () => [{ id: 5 }];
    host.calls.length = 0;
    await staffStore.getState().addRole("レジ");
    expect(host.names()).toEqual(asked);
    expect(staffStore.getState()).toMatchObject({ status: { kind: "loaded" }, roles: [{ id: 5 }], staff: [{ id: 3 }] });
  });

  it("tells a failed load by its status alone and lets a failed save reach the caller", async () => {
    installFakeHost({ list_roles: () => [] });
    await staffStore.getState().load();
    expect(staffStore.getState()).toMatchObject({ loading: false, loaded: true, error: null, status: { kind: "failed", error: T.err.missing } });
    await expect(staffStore.getState().save({ id: null } as never)).rejects.toBe("Command save_staff not found");
  });
});
