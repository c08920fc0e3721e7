import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { installFakeHost } from "../testing/testBridge";
import { StatusBar, type CostInputs } from "./StatusBar";

const inputs: CostInputs = { year: 2027, month: 1, assignments: [], staff: [], patterns: [], store: null };
const flush = () => act(async () => undefined);

afterEach(() => {
  cleanup();
  delete window.__harvoBridge;
});

describe("the planned cost in the status bar", () => {
  it("tells why the sum could not be read, with a retry that reads it again", async () => {
    let disk = false;
    const h = installFakeHost({
      work_report: () => (disk ? { records: [], cost: { basis: "plan", staff: [], total: 12000, ratesUnset: [], actualDays: 0 } } : Promise.reject("読めません")),
    });
    const onCost = vi.fn();
    render(<StatusBar patterns={[]} showCost locked={false} cost={inputs} onCost={onCost} />);
    await flush();
    const sum = screen.getByText(T.status.plannedCost + T.status.costUnavailable);
    expect(sum.getAttribute("title")).toBe("読めません");
    fireEvent.click(sum);
    expect(onCost).toHaveBeenCalledTimes(1);

    disk = true;
    fireEvent.click(screen.getByRole("button", { name: T.loadFailed.retry }));
    await flush();
    expect(screen.getByTitle(T.status.costHint).textContent).toBe(T.status.plannedCost + T.format.yen(12000));
    expect(screen.queryByRole("button", { name: T.loadFailed.retry })).toBeNull();
    expect(h.calls).toEqual([
      ["work_report", { year: 2027, month: 1, basis: "plan" }],
      ["work_report", { year: 2027, month: 1, basis: "plan" }],
    ]);
  });
});
