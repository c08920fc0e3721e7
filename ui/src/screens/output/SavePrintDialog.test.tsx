import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { PRINT_CLEANUP_MS } from "../../frame/printSheets";
import type { Assignment } from "../../frame/records";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { cellKey } from "../../stores/cellDuty";
import { deferred, installFakeHost, markLoaded, type FakeHost } from "../../testing/testBridge";
import { PRINT_DELAY_MS, printSheet, saveDialogOptions } from "./monthOutput";
import { SavePrintDialog } from "./SavePrintDialog";
import { pressOnceSeen } from "../../testing/testQuestion";

const month0 = monthStore.getState();
const shifts0 = shiftTableStore.getState();
const oneShift: Assignment = { staffId: 1, date: "2026-04-01", kind: "pattern", patternId: 1, fromMin: null, toMin: null };
const PNG = "data:image/png;base64,iVBORw0KGgo=";

// A host whose save dialog answers the given paths in turn and records what it was asked.
function host(paths: (string | null)[], over: FakeHost["answers"] = {}) {
  const h = installFakeHost({ preview_shift: () => PNG, export_shift: () => 1234, shift_svg: () => "<svg></svg>", ...over });
  const asked: unknown[] = [];
  window.__harvoBridge!.saveDialog = (options) => {
    asked.push(options);
    return Promise.resolve(paths.shift() ?? null);
  };
  return { h, asked };
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });
}

const choice = (name: string) => screen.getByText(name).closest("button") as HTMLButtonElement;
const choices = () => [T.save.png, T.save.pdf, T.save.excel, T.save.print].map(choice);

beforeEach(() => {
  monthStore.setState({ ...month0, year: 2026, month: 4 }, true);
  shiftTableStore.setState({ ...shifts0, assignments: [oneShift], cells: new Map([[cellKey(1, "2026-04-01"), oneShift]]) }, true);
  markLoaded();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__harvoBridge;
  document.getElementById("print-sheet")?.remove();
  document.documentElement.removeAttribute("data-printing");
});

describe("the save-and-print dialog", () => {
  it("for a month without shifts shows why, asks nothing and keeps every choice disabled", async () => {
    const { h } = host([]);
    shiftTableStore.setState({ assignments: [], cells: new Map() });
    render(<SavePrintDialog onClose={() => undefined} onOpenConcerns={() => undefined} />);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(T.save.noShift);
    expect(h.calls).toEqual([]);
    expect(choices().every((b) => b.disabled)).toBe(true);
    expect(screen.queryByText(T.save.loading)).toBeNull();
    expect(screen.queryByRole("img")).toBeNull();
  });

  it("tells shifts or a picture that failed to load, never a month without shifts, and reads the picture again", async () => {
    let answers = false;
    const { h } = host([], { preview_shift: () => (answers ? PNG : Promise.reject("読めません")) });
    shiftTableStore.setState({ assignments: [], cells: new Map(), status: { kind: "failed", error: "月が読めません" } });
    render(<SavePrintDialog onClose={() => undefined} onOpenConcerns={() => undefined} />);
    await settle();
    expect(screen.getByText("月が読めません")).toBeTruthy();
    expect(screen.queryByText(T.save.noShift)).toBeNull();
    expect(h.calls).toEqual([]);
    act(() => {
      shiftTableStore.setState({ assignments: [oneShift], cells: new Map([[cellKey(1, "2026-04-01"), oneShift]]) });
      markLoaded();
    });
    await settle();
    expect(screen.getByText("読めません")).toBeTruthy();
    expect(choices().every((b) => b.disabled)).toBe(true);
    answers = true;
    await pressOnceSeen(screen.getByText(T.loadFailed.retry));
    await settle();
    expect(document.querySelector("img")).not.toBeNull();
    expect(choices().every((b) => !b.disabled)).toBe(true);
  });

  it("shows the loading text until the picture arrives, and only then enables the choices", async () => {
    const held = deferred<string>();
    host([], { preview_shift: () => held.promise });
    render(<SavePrintDialog onClose={() => undefined} onOpenConcerns={() => undefined} />);
    expect(screen.getByText(T.save.loading)).toBeTruthy();
    expect(choices().every((b) => b.disabled)).toBe(true);
    held.resolve(PNG);
    await settle();
    expect(document.querySelector("img")!.getAttribute("src")).toBe(PNG);
    expect(choices().every((b) => !b.disabled)).toBe(true);
  });

  it.each([
    ["png", 2026, 4, "2026年4月シフト表.png", "PNG", "png"],
    ["pdf", 2026, 4, "2026年4月シフト表.pdf", "PDF", "pdf"],
    ["excel", 2025, 12, "2025年12月シフト表.xlsx", "Excel", "xlsx"],
  ] as const)("proposes a %s file for %i/%i", (kind, y, m, path, name, ext) =>
    expect(saveDialogOptions(kind, y, m)).toEqual({ defaultPath: path, filters: [{ name, extensions: [ext] }] }),
  );

  it("saves the chosen file, says so, and clears the outcome before the next save", async () => {
    const held = deferred<number>();
    const { h, asked } = host(["/tmp/a.pdf", null], { export_shift: () => held.promise });
    render(<SavePrintDialog onClose={() => undefined} onOpenConcerns={() => undefined} />);
    await settle();
    await pressOnceSeen(choice(T.save.pdf));
    await settle();
    expect(asked[0]).toEqual(saveDialogOptions("pdf", 2026, 4));
    expect(h.calls.at(-1)).toEqual(["export_shift", { year: 2026, month: 4, kind: "pdf", path: "/tmp/a.pdf" }]);
    expect(choices().every((b) => b.disabled)).toBe(true);
    held.resolve(1);
    await settle();
    expect(screen.getByRole("status").textContent).toBe("✓ " + T.save.saved);
    fireEvent.click(choice(T.save.excel));
    expect(screen.queryByRole("status")).toBeNull();
    await settle();
    expect(screen.getByRole("status").textContent).toBe("✓ " + T.save.canceled);
    expect(h.names().filter((n) => n === "export_shift")).toHaveLength(1);
  });

  it("shows a refused export in the error line and stays usable", async () => {
    host(["/nope/a.png"], { export_shift: () => Promise.reject("保存先のフォルダが見つかりません") });
    render(<SavePrintDialog onClose={() => undefined} onOpenConcerns={() => undefined} />);
    await settle();
    await pressOnceSeen(choice(T.save.png));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("保存先のフォルダが見つかりません");
    expect(choices().every((b) => !b.disabled)).toBe(true);
  });

  it("ignores Escape and a press beside it while a save runs; the close button still closes", async () => {
    const held = deferred<number>();
    host(["/tmp/a.png"], { export_shift: () => held.promise });
    const onClose = vi.fn();
    render(<SavePrintDialog onClose={onClose} onOpenConcerns={() => undefined} />);
    await settle();
    await pressOnceSeen(choice(T.save.png));
    await settle();
    fireEvent.keyDown(window, { key: "Escape" });
    // A press on the dialog itself is one beside its panel.
    const beside = document.querySelector("[data-dialog=save-print]")!;
    fireEvent.click(beside);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText(T.save.close, { selector: "button" }));
    expect(onClose).toHaveBeenCalledOnce();
    held.resolve(1);
    await settle();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
    fireEvent.click(beside);
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it.each([
    [false, 2, true],
    [true, 2, false],
    [false, 0, false],
  ])("dismissed %s with %i grouped lines shows the warning: %s", async (dismissed, lines, shown) => {
    host([]);
    const finding = (date: string) => ({
      severity: "notice", kind: "short_staff", date, day: null, staffId: null, roleId: 1, patternId: 1, groupId: null,
      fromMin: null, toMin: null, otherStaffId: null, count: 1, count2: 2, months: null,
    });
    // Two dates of one kind fold into one line; the labour-law finding makes the second.
    const concerns = lines > 0 ? [finding("2026-04-01"), finding("2026-04-02")] : [];
    const legalFindings = lines > 0 ? [{ ...finding("2026-04-03"), kind: "legal_no_36", severity: "over" }] : [];
    shiftTableStore.setState({ concerns, dismissed, legal: { findings: legalFindings, month: [], avgDetail: [], flexSkipped: false, no36: true } });
    const onOpenConcerns = vi.fn();
    const onClose = vi.fn();
    render(<SavePrintDialog onClose={onClose} onOpenConcerns={onOpenConcerns} />);
    await settle();
    const warning = screen.queryByText("⚠ " + T.save.concernsBefore(lines));
    expect(warning !== null).toBe(shown);
    if (!shown) return;
    await pressOnceSeen(screen.getByText(T.save.concernsIgnore));
    expect(screen.queryByText("⚠ " + T.save.concernsBefore(lines))).toBeNull();
  });

  it("warns of concerns that could not be read, never counting them as none", async () => {
    host([]);
    shiftTableStore.setState({ concerns: [], dismissed: false, legal: null, concernsStatus: { kind: "failed", error: "読めません" } });
    const onOpenConcerns = vi.fn();
    const onClose = vi.fn();
    render(<SavePrintDialog onClose={onClose} onOpenConcerns={onOpenConcerns} />);
    await settle();
    expect(screen.getByText("⚠ " + T.concerns.unread)).toBeTruthy();
    await pressOnceSeen(screen.getByText(T.save.concernsCheck));
    expect(onOpenConcerns).toHaveBeenCalledOnce();
  });

  it("takes the user to the concerns when asked to look first", async () => {
    host([]);
    shiftTableStore.setState({ concerns: [], dismissed: false, legal: { findings: [{ severity: "over", kind: "legal_no_36", staffId: 1, date: null, day: null, roleId: null, patternId: null, groupId: null, fromMin: null, toMin: null, otherStaffId: null, count: 60, count2: null, months: null }], month: [], avgDetail: [], flexSkipped: false, no36: true } });
    const onOpenConcerns = vi.fn();
    const onClose = vi.fn();
    render(<SavePrintDialog onClose={onClose} onOpenConcerns={onOpenConcerns} />);
    await pressOnceSeen(screen.getByText(T.save.concernsCheck));
    expect(onClose).toHaveBeenCalledOnce();
    expect(onOpenConcerns).toHaveBeenCalledOnce();
  });

  it("fetches the picture once the month's rows arrive after it opened", async () => {
    const { h } = host([]);
    shiftTableStore.setState({ assignments: [], cells: new Map() });
    render(<SavePrintDialog onClose={() => undefined} onOpenConcerns={() => undefined} />);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(T.save.noShift);
    act(() => shiftTableStore.setState({ assignments: [oneShift], cells: new Map([[cellKey(1, "2026-04-01"), oneShift]]) }));
    await settle();
    expect(h.names()).toEqual(["preview_shift"]);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.querySelector("img")).not.toBeNull();
  });

  it("asks for a new picture when the month changes while open", async () => {
    const { h } = host([]);
    render(<SavePrintDialog onClose={() => undefined} onOpenConcerns={() => undefined} />);
    await settle();
    // The frame reads the new month's shifts; the picture is asked once they are read.
    act(() => {
      monthStore.setState({ month: 5 });
      markLoaded();
    });
    await settle();
    expect(h.calls.filter(([n]) => n === "preview_shift").map(([, a]) => a)).toEqual([
      { year: 2026, month: 4 },
      { year: 2026, month: 5 },
    ]);
  });
});

describe("printing", () => {
  it("shows only the chart while printing and takes it away on afterprint or after a while", () => {
    vi.useFakeTimers();
    const print = vi.fn();
    for (const ending of ["afterprint", "timer"] as const) {
      printSheet("<svg id='chart'></svg>", print);
      expect(document.getElementById("print-sheet")!.innerHTML).toBe('<svg id="chart"></svg>');
      expect(document.documentElement.getAttribute("data-printing")).toBe("on");
      vi.advanceTimersByTime(PRINT_DELAY_MS);
      expect(print).toHaveBeenCalled();
      if (ending === "afterprint") window.dispatchEvent(new Event("afterprint"));
      else vi.advanceTimersByTime(PRINT_CLEANUP_MS);
      expect(document.getElementById("print-sheet")).toBeNull();
      expect(document.documentElement.hasAttribute("data-printing")).toBe(false);
      // The later of the two finds nothing left to remove.
      vi.runAllTimers();
      print.mockClear();
    }
  });
});
