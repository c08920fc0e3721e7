import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { failedLoad, loaded, LOADING, type Load } from "../../frame/load";
import { monthStore } from "../../stores/monthStore";
import { installFakeHost } from "../../testing/testBridge";
import { ShiftToolbar } from "./ShiftToolbar";

const month0 = monthStore.getState();
const nothing = () => undefined;

function show(concerns: Load<number> = loaded(0), onOpenConcerns: () => void = nothing) {
  render(
    <ShiftToolbar
      concerns={concerns}
      onOpenWishes={nothing}
      onMakeShift={nothing}
      onCarry={nothing}
      onOpenConcerns={onOpenConcerns}
      onUndo={nothing}
      canUndo={false}
      onOpenBackups={nothing}
      onSavePrint={nothing}
    />,
  );
}

beforeEach(() => monthStore.setState(month0, true));
afterEach(() => {
  cleanup();
  delete window.__harvoBridge;
});

describe("the month toolbar's day range", () => {
  it.each([
    [2027, 2, "1日 〜 28日"],
    [2028, 2, "1日 〜 29日"],
    [2100, 2, "1日 〜 28日"],
    [2027, 4, "1日 〜 30日"],
    [2027, 12, "1日 〜 31日"],
  ])("%i/%i shows %s between the month's buttons and the view choices", (year, month, text) => {
    monthStore.setState({ year, month });
    show();
    const range = screen.getByText(text);
    const next = screen.getByRole("button", { name: T.toolbar.nextMonth + " ▶" });
    const wholeMonth = screen.getByLabelText(T.toolbar.wholeMonth);
    expect(next.compareDocumentPosition(range) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(range.compareDocumentPosition(wholeMonth) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it("follows the month the buttons move to", async () => {
    installFakeHost({
      list_calendar: () => [],
      list_wishes: () => [],
      build_plan_input: () => ({ days: [], needs: [] }),
    });
    monthStore.setState({ year: 2028, month: 1 });
    show();
    expect(screen.getByText("1日 〜 31日")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: T.toolbar.nextMonth + " ▶" })));
    expect(screen.getByText("1日 〜 29日")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "◀ " + T.toolbar.prevMonth })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "◀ " + T.toolbar.prevMonth })));
    expect(screen.getByText("1日 〜 31日")).toBeTruthy();
    expect(screen.getByText(T.format.yearMonth(2027, 12))).toBeTruthy();
  });
});

describe("the month toolbar's concerns button", () => {
  // Concerns that could not be read are told so, never as none; the button then opens the panel,
  // which tells the failure with a retry.
  it.each<[string, Load<number>, string | null]>([
    ["none read", loaded(0), null],
    ["three read", loaded(3), "⚠ " + T.toolbar.concerns + " 3"],
    ["still on their way", LOADING, null],
    ["failed", failedLoad("読めません"), "⚠ " + T.toolbar.concernsUnread],
  ])("with %s shows %s", (_, concerns, text) => {
    const open = vi.fn();
    show(concerns, open);
    const button = screen.queryByRole("button", { name: new RegExp(T.toolbar.concerns) });
    expect(button?.textContent ?? null).toBe(text);
    if (!button) return;
    fireEvent.click(button);
    expect(open).toHaveBeenCalledOnce();
  });
});
