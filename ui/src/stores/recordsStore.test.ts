import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WorkReport } from "../frame/records";
import { LOADING } from "../frame/load";
import { recordsStore, UNLOCK_MS } from "./recordsStore";
import { deferred, installFakeHost } from "../testing/testBridge";

const initial = recordsStore.getState();
const report = (basis: string, total: number): WorkReport => ({
  records: [],
  cost: { basis, staff: [], total, ratesUnset: [], actualDays: 0 },
});
const legal = { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false };

beforeEach(() => {
  recordsStore.getState().lock();
  recordsStore.setState(initial, true);
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__harvoBridge;
});

describe("loading the month", () => {
  it.each([
    ["actual", ["work_report:actual", "work_report:plan", "list_actual", "legal_report:actual"], 2],
    ["plan", ["work_report:plan", "list_actual", "legal_report:plan"], 1],
  ] as const)("with basis %s asks %j", async (basis, asked, totalOfPlan) => {
    const host = installFakeHost({
      work_report: (a) => report(a.basis as string, a.basis === "plan" ? 1 : 2),
      list_actual: () => [{ staffId: 1, date: "2026-04-01", worked: false, startMin: null, endMin: null, breakMin: null, note: "" }],
      legal_report: () => legal,
    });
    recordsStore.getState().setBasis(basis);
    await recordsStore.getState().load(2026, 4);
    expect(host.calls.map(([n, a]) => (a.basis ? n + ":" + a.basis : n))).toEqual(asked);
    const s = recordsStore.getState();
    expect(s.planReport?.cost.total).toBe(1);
    expect(s.report?.cost.total).toBe(totalOfPlan);
    expect(s.actualOf(1, "2026-04-01")?.worked).toBe(false);
    expect(s.actualOf(1, "2026-04-02")).toBeUndefined();
    expect(s.status).toEqual({ kind: "loaded", data: "2026-4-" + basis });
  });

  it("keeps what it had when one call fails, and is loading only meanwhile", async () => {
    const held = deferred<unknown>();
    installFakeHost({ work_report: (a) => report(a.basis as string, 5), list_actual: () => [], legal_report: () => legal });
    await recordsStore.getState().load(2026, 4);
    installFakeHost({ work_report: () => held.promise, list_actual: () => [], legal_report: () => legal });
    const pending = recordsStore.getState().load(2026, 5);
    expect(recordsStore.getState().status).toBe(LOADING);
    held.reject("ディスクがいっぱいです");
    await pending;
    expect(recordsStore.getState().report?.cost.total).toBe(5);
    // What it had is April's: May's failed load is told as failed, never shown as April's reports.
    expect(recordsStore.getState().status).toEqual({ kind: "failed", error: "ディスクがいっぱいです" });
  });

  it("keeps the later of two overlapping loads, whichever answers first", async () => {
    const april = deferred<unknown>();
    installFakeHost({
      work_report: (a) => (a.month === 4 ? april.promise : report(a.basis as string, 5)),
      list_actual: () => [],
      legal_report: () => legal,
    });
    const first = recordsStore.getState().load(2026, 4);
    await recordsStore.getState().load(2026, 5);
    april.resolve(report("actual", 4));
    await first;
    expect(recordsStore.getState().report?.cost.total).toBe(5);
    expect(recordsStore.getState().status).toEqual({ kind: "loaded", data: "2026-5-actual" });
  });

  it("saves a day, then reloads; a failed save reloads nothing", async () => {
    const host = installFakeHost({ set_actual: () => null, work_report: () => report("plan", 0), list_actual: () => [], legal_report: () => legal });
    const day = { staffId: 1, date: "2026-04-01", worked: true, startMin: 540, endMin: 600, breakMin: 0, note: "" };
    await recordsStore.getState().saveActual(2026, 4, day);
    expect(host.calls[0]).toEqual(["set_actual", { actual: day }]);
    expect(host.names()).toContain("list_actual");
    const refusing = installFakeHost({ set_actual: () => Promise.reject("働いた時間を入れてください") });
    await expect(recordsStore.getState().saveActual(2026, 4, day)).rejects.toBe("働いた時間を入れてください");
    expect(refusing.names()).toEqual(["set_actual"]);
  });

  it.each([
    ["saved", () => recordsStore.getState().saveActual(2026, 4, { staffId: 1, date: "2026-04-01", worked: false, startMin: null, endMin: null, breakMin: null, note: "" })],
    ["reset", () => recordsStore.getState().resetActual(2026, 4, 1, "2026-04-01")],
  ] as const)("a day %s stays done when the reports then fail to read: the reports are told as failed", async (_, act) => {
    installFakeHost({ set_actual: () => null, clear_actual: () => null, work_report: () => Promise.reject("読めません"), list_actual: () => [], legal_report: () => legal });
    await act();
    expect(recordsStore.getState().status).toEqual({ kind: "failed", error: "読めません" });
  });
});

describe("the cost unlock", () => {
  it("opens for 15 minutes on the right PIN only, sent as typed", async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const host = installFakeHost({ check_pin: (a) => a.pin === " 1234" });
    expect(await recordsStore.getState().unlock("1234")).toBe(false);
    expect(recordsStore.getState().unlockedUntil).toBe(0);
    expect(await recordsStore.getState().unlock(" 1234")).toBe(true);
    expect(host.calls.map((c) => c[1].pin)).toEqual(["1234", " 1234"]);
    expect(recordsStore.getState().unlockedUntil).toBe(1_000_000 + UNLOCK_MS);
  });

  it("locks by itself when the time is up; touching extends it from that moment", async () => {
    vi.useFakeTimers({ now: 0 });
    installFakeHost({ check_pin: () => true });
    await recordsStore.getState().unlock("1234");
    vi.advanceTimersByTime(UNLOCK_MS - 60_000);
    recordsStore.getState().touch();
    expect(recordsStore.getState().unlockedUntil).toBe(2 * UNLOCK_MS - 60_000);
    vi.advanceTimersByTime(UNLOCK_MS - 1);
    expect(recordsStore.getState().isUnlocked()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(recordsStore.getState().unlockedUntil).toBe(0);
    // Locked: touching opens nothing.
    recordsStore.getState().touch();
    expect(recordsStore.getState().unlockedUntil).toBe(0);
  });

  it("lock clears the timer at once", async () => {
    vi.useFakeTimers({ now: 0 });
    installFakeHost({ check_pin: () => true });
    await recordsStore.getState().unlock("1234");
    recordsStore.getState().lock();
    expect(recordsStore.getState().isUnlocked()).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});
