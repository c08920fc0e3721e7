import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { monthStore } from "../stores/monthStore";
import { shiftTableStore } from "../stores/shiftTableStore";
import { sayAfterReload } from "./pageReload";
import { staffStore } from "../stores/staffStore";
import { installFakeHost, pageStartAnswers, type FakeHost } from "../testing/testBridge";
import { AppRoot, AUTO_UPDATE_DELAY_MS, COMPANY_STATUS_FAILED } from "./AppRoot";
import { GoOnQuestion } from "./GoOnQuestion";
import { pressOnceSeen } from "../testing/testQuestion";
import { dataBeingReplaced } from "./replacing";
import { emptyStaffInput, type Assignment, type Finding } from "./records";

const month0 = monthStore.getState();
const staff0 = staffStore.getState();
const shifts0 = shiftTableStore.getState();

function host(over: FakeHost["answers"] = {}): FakeHost {
  return installFakeHost({
    ...pageStartAnswers,
    get_legal_settings: () => ({}),
    ...over,
  });
}

async function start() {
  render(<AppRoot />);
  await settleStart();
}

function settleStart() {
  return act(async () => {
    for (let i = 0; i < 12; i++) await Promise.resolve();
  });
}

beforeEach(() => {
  monthStore.setState(month0, true);
  staffStore.setState(staff0, true);
  shiftTableStore.setState(shifts0, true);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__harvoBridge;
});

describe("AppRoot start-up", () => {
  it("asks company status first, then the stores, the month's shifts and the trouble", async () => {
    const h = host();
    await start();
    expect(h.names().slice(0, 3)).toEqual(["company_status", "list_roles", "list_staff"]);
    expect(h.names().indexOf("get_store")).toBeLessThan(h.names().indexOf("list_assignments"));
    expect(h.names().indexOf("list_assignments")).toBeLessThan(h.names().indexOf("startup_trouble"));
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(Object.values(T.nav));
    expect(screen.getByText(T.banner.notMadeYet(month0.month))).toBeTruthy();
  });

  it.each([
    ["store_unavailable", T.trouble.storeTitle, [T.trouble.storeBody, T.trouble.storeWhat], [T.trouble.storeContinue]],
    ["too_new", T.trouble.tooNewTitle, [T.trouble.tooNew, T.trouble.tooNewWhat], [T.trouble.tooNewManual]],
    [
      "readonly",
      T.trouble.title,
      [T.trouble.readonly, T.trouble.readonlyWhat],
      [T.trouble.goSettings, T.trouble.startFresh],
    ],
    ["broken", T.trouble.title, [T.trouble.broken, T.trouble.whatToDo], [T.trouble.goSettings, T.trouble.startFresh]],
    ["something_else", T.trouble.title, [T.trouble.broken, T.trouble.whatToDo], [T.trouble.goSettings, T.trouble.startFresh]],
  ])("shows the trouble %s with its own texts and buttons, and no tabs", async (trouble, heading, texts, buttons) => {
    host({ startup_trouble: () => trouble });
    await start();
    expect(screen.getByRole("heading").textContent).toBe(heading);
    expect([...document.querySelectorAll("section p")].map((p) => p.textContent)).toEqual(texts);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
    expect(screen.queryByRole("tab")).toBeNull();
  });

  it("dismisses a trouble for the rest of the run", async () => {
    host({ startup_trouble: () => "store_unavailable" });
    await start();
    fireEvent.click(screen.getByText(T.trouble.storeContinue));
    expect(screen.queryByRole("heading")).toBeNull();
    fireEvent.click(screen.getByText(T.nav.settings));
    fireEvent.click(screen.getByText(T.nav.shift));
    expect(screen.queryByText(T.trouble.storeTitle)).toBeNull();
  });

  it("keeps the trouble for every tab but the settings after going to the settings", async () => {
    host({ startup_trouble: () => "broken", get_store: () => ({ setupStep: 0, costLocked: false }) });
    await start();
    fireEvent.click(screen.getByText(T.trouble.goSettings));
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe(T.nav.settings);
    // The wizard is not shown again in this run.
    expect(screen.queryByText(T.setup.title)).toBeNull();
    fireEvent.click(screen.getByText(T.nav.staff));
    expect(screen.getByRole("heading").textContent).toBe(T.trouble.title);
  });

  it("shows above the trouble screen why the page started over, at that start only", async () => {
    host({ startup_trouble: () => "readonly" });
    sayAfterReload("元に戻せませんでした。");
    await start();
    expect(screen.getByRole("heading").textContent).toBe(T.trouble.title);
    expect(screen.getAllByRole("alert").map((a) => a.textContent)).toContain("元に戻せませんでした。");
    cleanup();
    await start();
    expect(screen.getByRole("heading").textContent).toBe(T.trouble.title);
    expect(screen.queryByText("元に戻せませんでした。")).toBeNull();
  });

  it("opens the first-run setup for a store that has not finished it, once the trouble is answered", async () => {
    host({ get_store: () => ({ setupStep: 0, costLocked: false }) });
    await start();
    expect(screen.getByText(T.setup.title)).toBeTruthy();
  });

  it("shows only the company screen while company mode is on", async () => {
    const h = host({ company_status: () => ({ enabled: true }), company_command: () => new Promise(() => undefined) });
    await start();
    expect(document.querySelector("[data-screen=company]")).not.toBeNull();
    expect(screen.queryByRole("tab")).toBeNull();
    expect(h.calls.find((c) => c[0] === "company_command")![1]).toMatchObject({ op: "snapshot", revision: null });
  });

  it("tells the company-status failure in its own words above the settings; reading again brings the tabs", async () => {
    let answers = false;
    const h = host({
      company_status: () => (answers ? { enabled: false } : Promise.reject("店のデータを置いている場所から読み込めません。")),
    });
    await start();
    const bar = screen.getByRole("alert");
    expect(bar.textContent).toBe(COMPANY_STATUS_FAILED + "店のデータを置いている場所から読み込めません。" + T.loadFailed.retry);
    expect(bar.textContent).not.toContain("控え");
    expect(document.querySelector("[data-screen=settings]")).not.toBeNull();
    expect(screen.queryByRole("tab")).toBeNull();
    answers = true;
    fireEvent.click(within(bar).getByText(T.loadFailed.retry));
    await act(async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(Object.values(T.nav));
    expect(h.names().filter((n) => n === "company_status")).toHaveLength(2);
  });

  it("asks to add staff first when nobody is active", async () => {
    host({ list_staff: () => [{ id: 1, status: "retired" }] });
    await start();
    fireEvent.click(screen.getByText(T.staff.add));
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe(T.nav.staff);
  });

  // The failure is the view's, with its retry; the error bar is for actions, so it is told once.
  it("shows a failed load's text unchanged, once, where the view would be, with a retry", async () => {
    host({ list_staff: () => Promise.reject("スタッフの一覧を読めませんでした") });
    await start();
    const told = screen.getAllByText("スタッフの一覧を読めませんでした");
    expect(told).toHaveLength(1);
    expect(told[0].closest("[data-load-failed]")?.querySelector("button")?.textContent).toBe(T.loadFailed.retry);
    // Announced as the failure card alone.
    expect(screen.getAllByRole("alert")).toEqual([told[0].closest("[data-load-failed]")]);
  });

  it("joins the stores: deleted patterns read the month's shifts again and leave nothing to undo", async () => {
    const date = `${month0.year}-${String(month0.month).padStart(2, "0")}-05`;
    let patterns = [{ id: 3, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 }];
    let rows: Assignment[] = [{ staffId: 1, date, kind: "pattern", patternId: 3, fromMin: null, toMin: null, breakMin: null }];
    host({ list_patterns: () => patterns, list_assignments: () => rows });
    await start();
    shiftTableStore.setState({ undoStack: [[{ staffId: 1, date, before: null }]] });
    patterns = [];
    rows = [{ ...rows[0], kind: "custom", patternId: null, fromMin: 540, toMin: 1020, breakMin: 45 }];
    await act(() => monthStore.getState().reloadPatterns());
    expect(shiftTableStore.getState().assignments).toEqual(rows);
    expect(shiftTableStore.getState().canUndo()).toBe(false);
  });
});

describe("the automatic update at start", () => {
  it("installs a version found earlier when nobody has pressed anything", async () => {
    vi.useFakeTimers();
    const h = host({ update_state: () => ({ found: "2.0.0", shouldCheck: false }), apply_update: () => "no_space" });
    await start();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(AUTO_UPDATE_DELAY_MS);
    });
    expect(h.names()).toContain("apply_update");
    expect(screen.getByText(T.update.found("2.0.0"))).toBeTruthy();
  });

  // Installed, the program is started anew in the page's place; an "ok" the page still hears means it
  // was not: the page says so, and takes changes again.
  it("says so where the installed version was not started anew, and takes changes again", async () => {
    vi.useFakeTimers();
    host({ update_state: () => ({ found: "2.0.0", shouldCheck: false }), apply_update: () => "ok" });
    await start();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(AUTO_UPDATE_DELAY_MS);
    });
    expect(screen.getByText(T.update.notRestarted)).toBeTruthy();
    expect(dataBeingReplaced()).toBe(false);
  });

  it("only offers the banner after a key press", async () => {
    vi.useFakeTimers();
    const h = host({ update_state: () => ({ found: "2.0.0", shouldCheck: false }), apply_update: () => "ok" });
    await start();
    fireEvent.keyDown(window, { key: "a" });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(AUTO_UPDATE_DELAY_MS);
    });
    expect(h.names()).not.toContain("apply_update");
    expect(screen.getByText(T.update.found("2.0.0"))).toBeTruthy();
    fireEvent.click(screen.getByText(T.update.later));
    expect(screen.queryByText(T.update.found("2.0.0"))).toBeNull();
  });
});

// The concerns name people and count them: a change of people (one retired, here) reads them again,
// as a change of a cell does, so that none names a person no longer listed.
describe("the month's concerns", () => {
  it("are read again once a person is changed", async () => {
    const named = { severity: "warning", kind: "weekly_hours_over", staffId: 1 } as Finding;
    const shortage = { severity: "warning", kind: "short_day", staffId: null } as Finding;
    let retired = false;
    const h = host({
      list_assignments: () => [{ staffId: 1, date: "2026-01-01", kind: "rest" }],
      list_staff: () => (retired ? [] : [{ id: 1, name: "佐藤", status: "active" }]),
      diagnose_current: () => (retired ? [shortage] : [named]),
      legal_report: () => ({ findings: [] }),
      save_staff: () => {
        retired = true;
        return 1;
      },
      work_report: () => ({ records: [], cost: { total: 0 } }),
    });
    await start();
    expect(shiftTableStore.getState().concerns).toEqual([named]);
    await act(() => staffStore.getState().save({ ...emptyStaffInput, id: 1, name: "佐藤", status: "retired" }));
    await act(async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
    expect(h.names().filter((n) => n === "diagnose_current")).toHaveLength(2);
    expect(shiftTableStore.getState().concerns).toEqual([shortage]);
  });

  // A concern names a pattern, a role or a need as read: a change of the conditions reads them again,
  // so that none keeps a line of a pattern no longer there.
  it.each([
    ["a shift pattern is deleted", "delete_pattern"],
    ["a kind's needs are saved", "save_needs"],
  ])("are read again once %s", async (_, command) => {
    const early = { id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 };
    const late = { ...early, id: 11, name: "遅番" };
    let changed = false;
    const named = { severity: "warning", kind: "pattern_short", patternId: 11 } as unknown as Finding;
    const h = host({
      list_assignments: () => [{ staffId: 1, date: "2026-01-01", kind: "rest" }],
      list_patterns: () => (changed && command === "delete_pattern" ? [early] : [early, late]),
      diagnose_current: () => (changed ? [] : [named]),
      legal_report: () => ({ findings: [] }),
      work_report: () => ({ records: [], cost: { total: 0 } }),
      role_usage: () => ({ staff: 0, needs: 0, dayNeeds: 0, coverage: 0 }),
      pattern_in_use: () => 0,
      list_roles: () => [{ id: 1, name: "ホール", sortOrder: 1, active: true }],
      get_needs: () => [],
      get_need_override: () => [],
      [command]: () => {
        changed = true;
        return null;
      },
    });
    await start();
    expect(shiftTableStore.getState().concerns).toEqual([named]);
    fireEvent.click(screen.getByRole("tab", { name: T.nav.conditions }));
    await settleStart();
    if (command === "delete_pattern") {
      fireEvent.click(within(screen.getByRole("region", { name: T.conditions.patternTitle })).getAllByRole("button", { name: T.conditions.remove })[1]);
      await settleStart();
      await pressOnceSeen(within(screen.getByRole("dialog")).getByRole("button", { name: T.confirm.delete }));
    } else {
      fireEvent.change(screen.getByLabelText("ホール 早番"), { target: { value: "2" } });
      fireEvent.click(within(screen.getByRole("region", { name: T.conditions.needsTitle })).getByRole("button", { name: T.staffForm.save }));
    }
    await settleStart();
    expect(h.names().filter((n) => n === "diagnose_current")).toHaveLength(2);
    expect(shiftTableStore.getState().concerns).toEqual([]);
  });

  // The labour-law report is drawn from the labour-law settings, the night hours among them: a save
  // of either reads the concerns again, so that they are those of the settings as stored.
  it.each<[string, string, () => void]>([
    ["the labour-law settings", T.legal.title, () => fireEvent.click(screen.getByLabelText(T.legal.has36))],
    [
      "the night hours",
      T.settings.nightTitle,
      () => fireEvent.change(screen.getByLabelText(T.settings.nightTitle + " はじまり"), { target: { value: "21:00" } }),
    ],
  ])("are read again once %s are saved", async (_, card, edit) => {
    const overtime = { severity: "warning", kind: "legal_daily_over", staffId: 1, date: "2026-01-01" } as Finding;
    const report = (findings: Finding[]) => ({ findings, month: [], avgDetail: [], flexSkipped: false, no36: false });
    let saved = false;
    const h = host({
      list_assignments: () => [{ staffId: 1, date: "2026-01-01", kind: "rest" }],
      diagnose_current: () => [],
      legal_report: () => report(saved ? [overtime, overtime] : [overtime]),
      work_report: () => ({ records: [], cost: { total: 0 } }),
      get_legal_settings: () => ({ nightFromMin: 1320, nightToMin: 1740 }),
      save_legal_settings: () => {
        saved = true;
        return null;
      },
    });
    await start();
    expect(shiftTableStore.getState().legal?.findings).toEqual([overtime]);
    fireEvent.click(screen.getByRole("tab", { name: T.nav.settings }));
    await settleStart();
    edit();
    fireEvent.click(within(screen.getByRole("region", { name: card })).getByRole("button", { name: T.staffForm.save }));
    await settleStart();
    expect(h.names().filter((n) => n === "save_legal_settings")).toHaveLength(1);
    expect(h.names().filter((n) => n === "legal_report")).toHaveLength(2);
    expect(shiftTableStore.getState().legal?.findings).toEqual([overtime, overtime]);
  });
});

// Leaving a tab drops what its screen holds: a row the store refused stays behind only if the user
// says so; with nothing refused, the tab changes at once.
describe("leaving a tab", () => {
  const question = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });
  const selectedTab = () => within(screen.getByRole("banner")).getByRole("tab", { selected: true }).textContent;
  const nameField = () => screen.getByLabelText<HTMLInputElement>(`${T.conditions.colName} 1`);

  it("asks before a refused row is dropped; 戻る keeps it with its reason, going on leaves it", async () => {
    let refuse = true;
    const h = host({
      list_patterns: () => [{ id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 }],
      save_pattern: () => (refuse ? Promise.reject(new Error("ほかのソフトがお店のデータを使っています。")) : 10),
      role_usage: () => ({ staff: 0, needs: 0, dayNeeds: 0, coverage: 0 }),
      get_needs: () => [],
      get_need_override: () => [],
    });
    render(<GoOnQuestion />);
    await start();
    const shiftTab = () => screen.getByRole("tab", { name: T.nav.shift });
    fireEvent.click(screen.getByRole("tab", { name: T.nav.conditions }));
    await settleStart();
    // Plain: nothing refused, the tab changes at once.
    fireEvent.click(shiftTab());
    expect(selectedTab()).toBe(T.nav.shift);
    fireEvent.click(screen.getByRole("tab", { name: T.nav.conditions }));
    await settleStart();

    act(() => nameField().focus());
    fireEvent.change(nameField(), { target: { value: "朝番" } });
    act(() => nameField().blur());
    await settleStart();
    fireEvent.click(shiftTab());
    await settleStart();
    const named = [{ what: T.conditions.patternHeld("早番"), screen: T.nav.conditions, refused: true }];
    expect(question()!.textContent).toContain(T.change.goOnBody(named, T.change.leaving.tab));
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await settleStart();
    expect(selectedTab()).toBe(T.nav.conditions);
    expect(nameField().value).toBe("朝番");
    expect(screen.getByText(T.change.notSaved + "ほかのソフトがお店のデータを使っています。")).toBeTruthy();

    fireEvent.click(shiftTab());
    await settleStart();
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(T.change.leaving.tab) }));
    await settleStart();
    expect(selectedTab()).toBe(T.nav.shift);
    expect(h.names().filter((n) => n === "save_pattern")).toHaveLength(1);
    refuse = false;
  });
});

describe("planned cost and toasts", () => {
  const withShift = { list_assignments: () => [{ staffId: 1, date: "2026-01-01", kind: "rest" }] };

  it("shows the month's planned cost once it has shifts", async () => {
    host({ ...withShift, work_report: () => ({ records: [], cost: { total: 123456 } }) });
    await start();
    expect(screen.getByTitle(T.status.costHint).textContent).toBe(T.status.plannedCost + "123,456円");
  });

  it("shows the lock mark while the costs are locked and offers nothing otherwise", async () => {
    const h = host({ ...withShift, get_store: () => ({ setupStep: 9, costLocked: true }) });
    await start();
    expect(screen.getByTitle(T.status.costHint).textContent).toBe(T.status.plannedCost + T.status.locked);
    expect(h.names()).not.toContain("work_report");
  });

  it("has no cost button for a month without shifts", async () => {
    host();
    await start();
    expect(screen.queryByTitle(T.status.costHint)).toBeNull();
  });

  it("clears a notice 2.2 seconds after it was set", async () => {
    vi.useFakeTimers();
    host();
    await start();
    act(() => shiftTableStore.getState().setNotice("up:2"));
    expect(screen.getByText("気になるところが2つ増えました")).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2100);
    });
    act(() => shiftTableStore.getState().setNotice("up:2"));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(150);
    });
    expect(screen.queryByText("気になるところが2つ増えました")).toBeNull();
  });
});
