import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { emptySchedulingRules, type NeedCell, type Role, type ShiftPattern, type Store } from "../../frame/records";
import { monthStore } from "../../stores/monthStore";
import { staffStore } from "../../stores/staffStore";
import { deferred, installFakeHost, type FakeHost } from "../../testing/testBridge";
import { checkOpeningHours, checkPatternRow, mergeNormalNeeds, typedCount } from "./setupLogic";
import { SetupWizard } from "./SetupWizard";
import { GoOnQuestion } from "../../frame/GoOnQuestion";
import { pressOnceSeen } from "../../testing/testQuestion";

const month0 = monthStore.getState();
const STORE_PLACE_UNREADABLE = "店のデータを置いている場所から読み込めません。パソコンを再起動してから、もう一度お試しください。";
const staff0 = staffStore.getState();

const role = (id: number, name: string, active = true): Role => ({ id, name, sortOrder: id, active });
const pattern = (id: number, name: string, startMin = 540, endMin = 1020): ShiftPattern => ({
  id,
  name,
  startMin,
  endMin,
  breakMin: 45,
  sortOrder: id,
});

describe("setup checks", () => {
  it.each([
    ["11:00", "23:00", { fault: "none", from: 660, to: 1380 }],
    ["9:00", "翌2:00", { fault: "none", from: 540, to: 1560 }],
    ["", "", { fault: "none", from: null, to: null }],
    ["", "18:00", { fault: "none", from: null, to: 1080 }],
    ["9:5", "23:00", { fault: "shape" }],
    ["23:00", "11:00", { fault: "order" }],
    ["23:00", "九時", { fault: "shape" }],
    ["10:00", "10:00", { fault: "order" }],
  ])("opening hours %s to %s", (from, to, result) => expect(checkOpeningHours(from, to)).toEqual(result));

  it.each([
    ["9:00", "17:00", "45", { ok: true, startMin: 540, endMin: 1020, breakMin: 45 }],
    ["17:00", "翌1:00", "", { ok: true, startMin: 1020, endMin: 1500, breakMin: 0 }],
    ["9:00", "9:00", "0", { ok: false, fault: "endBeforeStart" }],
    ["9時", "17:00", "0", { ok: false, fault: "timeShape" }],
    ["9:00", "17:00", "1.5", { ok: false, fault: "minutesShape" }],
    ["9:00", "17:00", "-5", { ok: false, fault: "minutesShape" }],
  ])("pattern row %s %s %s", (s, e, b, result) => expect(checkPatternRow(s, e, b)).toEqual(result));

  it.each([
    ["2", 2],
    ["", 0],
    ["abc", 0],
    ["１２", 12],
    ["1.5", 0],
    ["-1", 0],
  ])("a count typed as %j is %d", (text, n) => expect(typedCount(text)).toBe(n));

  it("replaces only the first pattern's cells of roles with a typed count", () => {
    const cells: NeedCell[] = [
      { roleId: 1, patternId: 10, count: 1 },
      { roleId: 2, patternId: 10, count: 3 },
      { roleId: 3, patternId: 10, count: 4 },
      { roleId: 1, patternId: 11, count: 5 },
    ];
    const counts = new Map([
      [1, 2],
      [2, 0],
    ]);
    const merged = mergeNormalNeeds(cells, 10, counts, [role(1, "ホール"), role(2, "キッチン"), role(3, "洗い場")]);
    expect(merged).toEqual([
      { roleId: 3, patternId: 10, count: 4 },
      { roleId: 1, patternId: 11, count: 5 },
      { roleId: 1, patternId: 10, count: 2 },
    ]);
  });
});

// A small store on the scripted host that keeps what the wizard saves.
function storeHost(opts: { step?: number; store?: Partial<Store>; patterns?: ShiftPattern[]; needs?: NeedCell[]; roles?: Role[] } = {}) {
  const state = {
    store: {
      name: "",
      openWeekdays: 127,
      openFrom: null,
      openTo: null,
      costLocked: false,
      setupStep: opts.step ?? 0,
      hasPin: false,
      ...opts.store,
    } as Store,
    patterns: opts.patterns ?? [pattern(10, "早番", 540, 1020), pattern(11, "遅番", 1020, 1380), pattern(12, "通し", 600, 1320)],
    needs: opts.needs ?? ([] as NeedCell[]),
    roles: opts.roles ?? [role(1, "ホール"), role(2, "キッチン")],
    staff: [] as unknown[],
  };
  const h = installFakeHost({
    get_store: () => state.store,
    save_store: (a) => {
      state.store = { ...state.store, ...(a.store as Store) };
      return null;
    },
    set_setup_step: (a) => {
      state.store = { ...state.store, setupStep: a.step as number };
      return null;
    },
    list_patterns: () => state.patterns,
    save_pattern: () => 99,
    pattern_in_use: () => 3,
    delete_pattern: (a) => {
      state.patterns = state.patterns.filter((p) => p.id !== a.id);
      return null;
    },
    get_needs: () => state.needs,
    save_needs: (a) => {
      state.needs = a.cells as NeedCell[];
      return null;
    },
    list_roles: () => state.roles,
    list_staff: () => state.staff,
    save_staff: (a) => {
      state.staff.push({ ...(a.input as object), id: state.staff.length + 1, status: "active" });
      return state.staff.length;
    },
    list_coverage_groups: () => [],
    list_calendar: () => [],
    list_wishes: () => [],
    build_plan_input: () => ({ days: [], needs: [] }),
    get_scheduling_rules: () => emptySchedulingRules,
  });
  return { h, state };
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 12; i++) await Promise.resolve();
  });
}

const onDone = vi.fn();
const onOpenSettings = vi.fn();

async function open(host: ReturnType<typeof storeHost>) {
  await monthStore.getState().load();
  await staffStore.getState().load();
  render(<SetupWizard onDone={onDone} onOpenSettings={onOpenSettings} />);
  await settle();
  return host;
}

const argsOf = (h: FakeHost, name: string) => h.calls.filter((c) => c[0] === name).map((c) => c[1]);
const timeFields = () => [
  screen.getByLabelText<HTMLInputElement>(T.setup.openHours + " はじまり"),
  screen.getByLabelText<HTMLInputElement>(T.setup.openHours + " おわり"),
];
const press = async (label: string) => {
  fireEvent.click(screen.getByRole("button", { name: label }));
  await settle();
};
const setTimes = (from: string, to: string) => {
  const [f, t] = timeFields();
  fireEvent.change(f, { target: { value: from } });
  fireEvent.change(t, { target: { value: to } });
};

beforeEach(() => {
  monthStore.setState(month0, true);
  staffStore.setState(staff0, true);
  onDone.mockReset();
  onOpenSettings.mockReset();
});
afterEach(() => {
  cleanup();
  delete window.__harvoBridge;
});

describe("setup wizard", () => {
  it("a new store opens on step 1 of 4 with the usual hours and no closed day", async () => {
    await open(storeHost());
    expect(screen.getByText(T.setup.step(1, 4))).toBeTruthy();
    expect(timeFields().map((f) => f.value)).toEqual(["11:00", "23:00"]);
    const days = screen.getAllByRole("button", { pressed: false }).filter((b) => T.format.weekdays.includes(b.textContent!));
    expect(days).toHaveLength(7);
    expect(screen.queryAllByRole("button", { pressed: true })).toHaveLength(0);
  });

  it("Next saves the shop with hours past midnight, closed days and the trimmed name, then shows step 2", async () => {
    const { h, state } = await open(storeHost());
    fireEvent.change(screen.getByPlaceholderText(T.setup.storeNamePlaceholder), { target: { value: "\u3000居酒屋 まる " } });
    fireEvent.click(screen.getByRole("button", { name: "水" }));
    fireEvent.click(screen.getByRole("button", { name: "日" }));
    setTimes("9:00", "翌2:00");
    await press(T.setup.next);
    expect(state.store).toMatchObject({ name: "居酒屋 まる", openFrom: 540, openTo: 1560, openWeekdays: 127 & ~(1 << 3) & ~1, setupStep: 2 });
    expect(argsOf(h, "set_setup_step")).toEqual([{ step: 2 }]);
    expect(screen.getByText(T.setup.s2Lead)).toBeTruthy();
    expect(screen.getByText(T.setup.step(2, 4))).toBeTruthy();
  });

  it.each([
    ["9:5", "23:00", T.check.timeShape],
    ["23:00", "11:00", T.check.endBeforeStart],
    ["25時", "9:00", T.check.timeShape],
  ])("Next with %s to %s stops with its message; Back saves with the previous hours", async (from, to, message) => {
    const { h, state } = await open(storeHost({ step: 1, store: { openFrom: 600, openTo: 1320 } }));
    setTimes(from, to);
    await press(T.setup.next);
    expect(screen.getByRole("alert").textContent).toBe(message);
    expect(h.names()).not.toContain("save_store");
    expect(screen.getByText(T.setup.s1Lead)).toBeTruthy();
    setTimes(from, to);
    await press(T.setup.back);
    expect(state.store).toMatchObject({ openFrom: 600, openTo: 1320, setupStep: 0 });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText(T.setup.step(1, 4))).toBeTruthy();
  });

  it("takes no press while a move is still saved: its buttons wait, then serve", async () => {
    const host = storeHost();
    const held = deferred<null>();
    host.h.answers.set_setup_step = () => held.promise;
    await open(host);
    await press(T.setup.next);
    const foot = [T.setup.back, T.setup.skip, T.setup.next].map((name) => screen.getByRole<HTMLButtonElement>("button", { name }));
    expect(foot.map((b) => b.disabled)).toEqual([true, true, true]);
    held.resolve(null);
    await settle();
    expect(screen.getByText(T.setup.step(2, 4))).toBeTruthy();
    expect(foot.map((b) => b.disabled)).toEqual([false, false, false]);
  });

  it("emptying both times stores no opening hours", async () => {
    const { state } = await open(storeHost({ store: { openFrom: 600, openTo: 1320 } }));
    setTimes("", " ");
    await press(T.setup.skip);
    expect(state.store).toMatchObject({ openFrom: null, openTo: null, setupStep: 2 });
  });

  it("a refused move shows its text and stays", async () => {
    const host = storeHost();
    host.h.answers.set_setup_step = () => Promise.reject("disk I/O error: disk is full");
    await open(host);
    await press(T.setup.next);
    expect(screen.getByRole("alert").textContent).toBe(T.err.diskFull);
    expect(screen.getByText(T.setup.s1Lead)).toBeTruthy();
  });

  it("keeps the only pattern, and asks before deleting one of three with its shifts in use", async () => {
    await open(storeHost({ step: 2, patterns: [pattern(10, "早番")] }));
    await press(T.conditions.remove);
    expect(screen.getByRole("alert").textContent).toBe(T.setupExit.patternLastKeep);
    cleanup();
    const { h, state } = await open(storeHost({ step: 2 }));
    // A second press (a key held down) raises no second question.
    fireEvent.click(screen.getAllByRole("button", { name: T.conditions.remove })[1]);
    fireEvent.click(screen.getAllByRole("button", { name: T.conditions.remove })[1]);
    await settle();
    expect(argsOf(h, "pattern_in_use")).toEqual([{ id: 11 }]);
    expect(screen.getByRole("dialog").textContent).toContain(T.check.deletePattern("遅番", 3).split("\n")[2]);
    // Going on cannot be taken back: the focus starts on the way back.
    expect(document.activeElement).toBe(within(screen.getByRole("dialog")).getByRole("button", { name: T.confirm.cancel }));
    await pressOnceSeen(within(screen.getByRole("dialog")).getByRole("button", { name: T.confirm.delete }));
    await settle();
    expect(argsOf(h, "delete_pattern")).toEqual([{ id: 11 }]);
    expect(state.patterns.map((p) => p.id)).toEqual([10, 12]);
    expect(screen.getAllByRole("button", { name: T.conditions.remove })).toHaveLength(2);
  });

  it("a use count that cannot be read is told, and no question counts it as none", async () => {
    const host = storeHost({ step: 2 });
    let fail = true;
    host.h.answers.pattern_in_use = () => (fail ? Promise.reject(STORE_PLACE_UNREADABLE) : 3);
    await open(host);
    fireEvent.click(screen.getAllByRole("button", { name: T.conditions.remove })[1]);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(STORE_PLACE_UNREADABLE);
    expect(screen.queryByRole("dialog")).toBeNull();
    // Pressing again asks again.
    fail = false;
    fireEvent.click(screen.getAllByRole("button", { name: T.conditions.remove })[1]);
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByRole("dialog").textContent).toContain(T.check.deletePattern("遅番", 3).split("\n")[2]);
    expect(host.h.names()).not.toContain("delete_pattern");
  });

  it.each([
    ["17:00", "9:00", "45", T.check.endBeforeStart],
    ["9:00", "17時", "45", T.check.timeShape],
    ["9:00", "17:00", "四十五", T.check.minutesShape],
  ])("a pattern row with %s %s %s shows its fault and is not saved", async (start, end, brk, message) => {
    const { h } = await open(storeHost({ step: 2 }));
    const name = screen.getByLabelText("早番 " + T.conditions.colName);
    fireEvent.change(screen.getByLabelText("早番 " + T.conditions.colFrom), { target: { value: start } });
    fireEvent.change(screen.getByLabelText("早番 " + T.conditions.colTo), { target: { value: end } });
    fireEvent.change(screen.getByLabelText("早番 " + T.conditions.colBreak), { target: { value: brk } });
    fireEvent.blur(name);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(message);
    expect(h.names()).not.toContain("save_pattern");
    // Skipping moves on without saving the faulty row.
    await press(T.setup.skip);
    expect(screen.getByText(T.setup.s3Lead)).toBeTruthy();
    expect(h.names()).not.toContain("save_pattern");
  });

  it("a pattern row saves on leaving a field, keeping the old name when the new one is blank", async () => {
    const { h } = await open(storeHost({ step: 2 }));
    fireEvent.change(screen.getByLabelText("早番 " + T.conditions.colName), { target: { value: "\u3000 " } });
    fireEvent.change(screen.getByLabelText("早番 " + T.conditions.colTo), { target: { value: "翌1:00" } });
    fireEvent.change(screen.getByLabelText("早番 " + T.conditions.colBreak), { target: { value: "" } });
    fireEvent.blur(screen.getByLabelText("早番 " + T.conditions.colBreak));
    await settle();
    expect(argsOf(h, "save_pattern")).toEqual([{ pattern: { id: 10, name: "早番", startMin: 540, endMin: 1500, breakMin: 0 } }]);
  });

  it("step 3 sets the first pattern's counts and keeps other cells", async () => {
    const needs: NeedCell[] = [
      { roleId: 1, patternId: 10, count: 1 },
      { roleId: 2, patternId: 10, count: 3 },
      { roleId: 1, patternId: 11, count: 5 },
    ];
    const { state } = await open(storeHost({ step: 3, needs, roles: [role(1, "ホール"), role(2, "キッチン"), role(3, "洗い場", false)] }));
    const fields = screen.getAllByPlaceholderText<HTMLInputElement>("0");
    expect(fields.map((f) => f.value)).toEqual(["1", "3"]);
    fireEvent.change(fields[0], { target: { value: "2" } });
    fireEvent.change(fields[1], { target: { value: "0" } });
    await press(T.setup.next);
    expect(state.needs).toEqual([
      { roleId: 1, patternId: 11, count: 5 },
      { roleId: 1, patternId: 10, count: 2 },
    ]);
    expect(screen.getByText(T.setup.s4Lead)).toBeTruthy();
  });

  it("step 3 tells counts that failed to load with a retry, never as none, and reads them again", async () => {
    const needs: NeedCell[] = [
      { roleId: 1, patternId: 10, count: 1 },
      { roleId: 2, patternId: 10, count: 3 },
    ];
    const host = storeHost({ step: 3, needs });
    let fail = true;
    host.h.answers.get_needs = () => (fail ? Promise.reject(STORE_PLACE_UNREADABLE) : needs);
    await open(host);
    expect(screen.queryAllByPlaceholderText("0")).toHaveLength(0);
    expect(document.querySelector("[data-load-failed]")?.textContent).toContain(STORE_PLACE_UNREADABLE);
    fail = false;
    await press(T.loadFailed.retry);
    expect(screen.getAllByPlaceholderText<HTMLInputElement>("0").map((f) => f.value)).toEqual(["1", "3"]);
  });

  it("step 3 without a pattern leads back to the patterns", async () => {
    await open(storeHost({ step: 3, patterns: [] }));
    expect(screen.getByText(T.setup.needPatternFirst)).toBeTruthy();
    await press(T.setupExit.backToPatterns);
    expect(screen.getByText(T.setup.s2Lead)).toBeTruthy();
  });

  it("step 4 lists the active staff with their roles and adds one through the editor", async () => {
    const host = storeHost({ step: 4 });
    host.state.staff.push(
      { id: 1, name: "佐藤", status: "active", roleIds: [2, 7, 1] },
      { id: 2, name: "鈴木", status: "leave", roleIds: [] },
    );
    await open(host);
    expect([...document.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["佐藤さんキッチン・ホール"]);
    await press(T.setup.s4Add);
    const editor = within(screen.getByRole("dialog"));
    fireEvent.change(editor.getAllByRole("textbox")[0], { target: { value: "田中" } });
    await pressOnceSeen(editor.getByRole("button", { name: T.staffForm.create }));
    await settle();
    expect(argsOf(host.h, "save_staff")).toHaveLength(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("田中さん")).toBeTruthy();
  });

  it("a member saved whose list then fails to be read is saved once: the editor closes and the list tells the failure", async () => {
    const host = storeHost({ step: 4 });
    await open(host);
    await press(T.setup.s4Add);
    const editor = within(screen.getByRole("dialog"));
    fireEvent.change(editor.getAllByRole("textbox")[0], { target: { value: "田中" } });
    host.h.answers.list_staff = () => Promise.reject(STORE_PLACE_UNREADABLE);
    await pressOnceSeen(editor.getByRole("button", { name: T.staffForm.create }));
    await settle();
    expect(argsOf(host.h, "save_staff")).toHaveLength(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.querySelector("[data-load-failed]")?.textContent).toContain(STORE_PLACE_UNREADABLE);
    expect(screen.queryByText(T.setup.s4Empty)).toBeNull();
    host.h.answers.list_staff = () => host.state.staff;
    await press(T.loadFailed.retry);
    expect(screen.getByText("田中さん")).toBeTruthy();
  });

  // Neither a shop without staff or roles, nor a step to move on from: the failure and a retry.
  it.each([
    ["the staff at step 3", 3, "list_staff"],
    ["the staff at step 4", 4, "list_staff"],
    ["the roles at step 3", 3, "list_roles"],
  ] as const)("%s that failed to load is told in place of the step, with a retry", async (_, step, failing) => {
    const host = storeHost({ step });
    const answer = host.h.answers[failing];
    host.h.answers[failing] = () => Promise.reject(STORE_PLACE_UNREADABLE);
    await open(host);
    expect(document.querySelector("[data-load-failed]")?.textContent).toContain(STORE_PLACE_UNREADABLE);
    expect(screen.queryByText(T.setup.s4Empty)).toBeNull();
    expect(screen.queryByRole("button", { name: T.setup.next })).toBeNull();
    host.h.answers[failing] = answer;
    await press(T.loadFailed.retry);
    expect(screen.getByText(T.setup.step(step, 4))).toBeTruthy();
    expect(screen.getByRole("button", { name: T.setup.next })).toBeTruthy();
  });

  it("a shop that fails to be read again after a move is told, never left on screen to edit", async () => {
    const host = storeHost({ step: 1 });
    await open(host);
    const answer = host.h.answers.get_store;
    host.h.answers.get_store = () => Promise.reject(STORE_PLACE_UNREADABLE);
    await press(T.setup.next);
    expect(host.state.store.setupStep).toBe(2);
    expect(document.querySelector("[data-load-failed]")?.textContent).toContain(STORE_PLACE_UNREADABLE);
    expect(screen.queryByText(T.setup.s2Lead)).toBeNull();
    host.h.answers.get_store = answer;
    await press(T.loadFailed.retry);
    expect(screen.getByText(T.setup.s2Lead)).toBeTruthy();
  });

  it.each([
    [T.setup.readyLater, false],
    [T.setup.readyGo(month0.month), true],
  ])("a stored 5 reopens on the closing screen; %s records 9 and ends", async (button, makeNow) => {
    const { h } = await open(storeHost({ step: 5, store: { name: "" } }));
    expect(screen.getByText(T.setup.readyTitle)).toBeTruthy();
    expect(screen.getByText(T.setup.readyDid("", 3, 0))).toBeTruthy();
    expect(screen.queryByText(T.setup.step(4, 4))).toBeNull();
    await press(button);
    expect(argsOf(h, "set_setup_step")).toEqual([{ step: 9 }]);
    expect(onDone).toHaveBeenCalledWith(makeNow);
  });

  it("a failed final step save stays on the closing screen and says why", async () => {
    const host = storeHost({ step: 5 });
    host.h.answers.set_setup_step = () => Promise.reject("database is locked");
    await open(host);
    await press(T.setup.readyLater);
    expect(onDone).not.toHaveBeenCalled();
    expect(screen.getByText(T.setup.readyTitle)).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe(T.err.busy);
    // Pressed again once the store answers, the setup ends and the line is gone.
    host.h.answers.set_setup_step = () => null;
    await press(T.setup.readyGo(month0.month));
    expect(onDone).toHaveBeenCalledWith(true);
  });

  it("a pattern that could not be added is told, and the list stays as stored", async () => {
    const host = storeHost({ step: 2 });
    host.h.answers.save_pattern = () => Promise.reject(STORE_PLACE_UNREADABLE);
    await open(host);
    const listed = host.h.names().filter((n) => n === "list_patterns").length;
    await press(T.conditions.patternAdd);
    expect(screen.getByRole("alert").textContent).toBe(STORE_PLACE_UNREADABLE);
    expect(screen.getAllByRole("button", { name: T.conditions.remove })).toHaveLength(3);
    expect(host.h.names().filter((n) => n === "list_patterns")).toHaveLength(listed);
    // Pressed again once the store answers, the new pattern is read with the others.
    host.h.answers.save_pattern = () => {
      host.state.patterns = [...host.state.patterns, pattern(13, T.conditions.newPattern)];
      return 13;
    };
    await press(T.conditions.patternAdd);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getAllByRole("button", { name: T.conditions.remove })).toHaveLength(4);
  });

  it("the settings link leaves the wizard", async () => {
    await open(storeHost());
    await press(T.setupExit.openSettings);
    expect(onOpenSettings).toHaveBeenCalledTimes(1);
  });

  // A pattern row the store refused is dropped by moving to another step: the user is asked first.
  // 戻る stays on the step with the row as typed and why; going on moves, and nothing more is sent.
  it("a refused row asks before 次へ leaves it behind", async () => {
    const { h } = await open(storeHost({ step: 2 }));
    render(<GoOnQuestion />);
    h.answers.save_pattern = () => Promise.reject(new Error("ほかのソフトがお店のデータを使っています。"));
    const name = () => screen.getByLabelText<HTMLInputElement>("早番 " + T.conditions.colName);
    fireEvent.focus(name());
    fireEvent.change(name(), { target: { value: "朝番" } });
    fireEvent.blur(name());
    await settle();
    await press(T.setup.next);
    const question = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });
    const named = [{ what: T.conditions.patternHeld("早番"), screen: T.setup.title, refused: true }];
    expect(question()!.textContent).toContain(T.change.goOnBody(named, T.change.leaving.stepForward));
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await settle();
    expect(screen.getByText(T.setup.s2Lead)).toBeTruthy();
    expect(name().value).toBe("朝番");
    expect(argsOf(h, "set_setup_step")).toEqual([]);

    await press(T.setup.next);
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(T.change.leaving.stepForward) }));
    await settle();
    expect(screen.getByText(T.setup.s3Lead)).toBeTruthy();
    expect(argsOf(h, "set_setup_step")).toEqual([{ step: 3 }]);
    expect(argsOf(h, "save_pattern")).toHaveLength(1);
  });
});
