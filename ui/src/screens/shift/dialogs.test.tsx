import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { staffStore } from "../../stores/staffStore";
import { deferred, installFakeHost } from "../../stores/testBridge";
import { CarryDialog } from "./CarryDialog";
import { ConcernsPanel } from "./ConcernsPanel";
import { MakeDialog, MIN_WORKING_MS } from "./MakeDialog";

const month0 = monthStore.getState();
const shifts0 = shiftTableStore.getState();
const staff0 = staffStore.getState();

function finding(kind: string, over: Record<string, unknown> = {}) {
  return { kind, severity: "notice", date: null, day: null, staffId: null, roleId: null, patternId: null, groupId: null, fromMin: null, toMin: null, otherStaffId: null, count: 1, count2: 2, months: null, ...over };
}

const flush = () => act(async () => undefined);

beforeEach(() => {
  monthStore.setState({ year: 2027, month: 1 });
  staffStore.setState({ staff: [{ id: 1, name: "佐藤", status: "active", roleIds: [] }, { id: 2, name: "鈴木", status: "leave", roleIds: [] }] as never });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  monthStore.setState(month0, true);
  shiftTableStore.setState(shifts0, true);
  staffStore.setState(staff0, true);
  delete window.__harvoBridge;
});

describe("the make dialog", () => {
  it("lists four groups of the pre-check and counts the rest", async () => {
    const before = [
      finding("no_weekday", { staffId: 1 }),
      ...["2027-01-02", "2027-01-03"].map((date) => finding("short_staff", { date, roleId: 1, patternId: 1 })),
      ...[1, 2, 3, 4, 5, 6].map((g) => finding("coverage_no_one", { groupId: g })),
    ];
    installFakeHost({ diagnose_before: () => before });
    render(<MakeDialog onClose={vi.fn()} onShowConcerns={vi.fn()} />);
    await flush();
    expect(screen.getByText(T.make.confirmRange(2027, 1, 31))).toBeTruthy();
    expect(screen.getByText("・" + T.make.knownStaff(1))).toBeTruthy();
    expect(screen.getAllByRole("listitem").filter((li) => li.closest("ul")?.previousSibling?.textContent === T.make.beforeTitle)).toHaveLength(4);
    expect(screen.getByText(T.make.beforeMore(4))).toBeTruthy();
    expect(screen.getByText("ほかにも 4件 あります。作ったあと「気になるところ」でまとめて見られます。")).toBeTruthy();
  });

  it("shows the working view at least 450 ms, ignores Escape meanwhile, then reports a clean month", async () => {
    const made = deferred<unknown>();
    installFakeHost({
      diagnose_before: () => [],
      make_shift: () => made.promise,
      list_assignments: () => [],
    });
    const onClose = vi.fn();
    render(<MakeDialog onClose={onClose} onShowConcerns={vi.fn()} />);
    await flush();
    const started = Date.now();
    fireEvent.click(screen.getByRole("button", { name: T.make.go }));
    expect(screen.getByText(T.make.working)).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    made.resolve({ before: [], after: [], filled: 0, total: 0, elapsedMs: 1 });
    await screen.findByText(T.make.doneClean, {}, { timeout: 2000 });
    expect(Date.now() - started).toBeGreaterThanOrEqual(MIN_WORKING_MS - 20);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([T.make.close]);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
  });

  it("shows the refusal of the planner as it was written", async () => {
    installFakeHost({ diagnose_before: () => [], make_shift: () => Promise.reject("まず、スタッフを追加してください") });
    render(<MakeDialog onClose={vi.fn()} onShowConcerns={vi.fn()} />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: T.make.go }));
    expect((await screen.findByRole("alert", {}, { timeout: 2000 })).textContent).toBe("まず、スタッフを追加してください");
    expect(screen.getByText(T.make.failedTitle)).toBeTruthy();
  });
});

describe("the carry dialog", () => {
  it("offers nothing to make when last month has no shifts", async () => {
    installFakeHost({ carry_preview: () => ({ fromYear: 2026, fromMonth: 12, lastCount: 0, draftCount: 0 }) });
    render(<CarryDialog onClose={vi.fn()} onShowConcerns={vi.fn()} />);
    await flush();
    expect(screen.getByText(T.carry.noLastMonth(12))).toBeTruthy();
    expect(screen.queryByRole("button", { name: T.carry.go })).toBeNull();
  });
});

describe("the concerns panel", () => {
  it("moves to the first active member's cell for a finding without a person, and offers nothing for a dateless one", async () => {
    installFakeHost({});
    shiftTableStore.setState({
      concerns: [finding("short_staff", { date: "2027-01-03", day: 2, roleId: 1, patternId: 1 }), finding("days_gap", { staffId: 1 })] as never,
      legal: { findings: [], month: [], avgDetail: [], flexSkipped: true, no36: false },
    });
    const onClose = vi.fn();
    render(<ConcernsPanel onClose={onClose} />);
    expect(screen.getByText(T.concerns.title(2))).toBeTruthy();
    expect(screen.getAllByRole("button", { name: T.concerns.goThere })).toHaveLength(1);
    expect(screen.getByText(T.legal.none)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: T.concerns.goThere }));
    expect(shiftTableStore.getState().highlight).toEqual({ staffId: 1, dayIndex: 2 });
    expect(onClose).toHaveBeenCalled();
  });

  it("shows only the none text without any line, whatever the report's notes", () => {
    installFakeHost({});
    shiftTableStore.setState({ concerns: [], legal: { findings: [], month: [], avgDetail: [], flexSkipped: true, no36: true } });
    render(<ConcernsPanel onClose={vi.fn()} />);
    expect(screen.getByText(T.concerns.none)).toBeTruthy();
    expect(screen.queryByText(T.legal.heading)).toBeNull();
  });
});
