import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type Assignment, type ShiftPattern } from "../../src/frame/records";
import { dateText, daysInMonth, defaultMonth } from "../../src/frame/time";
import { invokeInPage, openPage, startServer, type Browser, type Server } from "./harness";

// Hand changes of the month table whose undo steps name a shift pattern that is then deleted on the
// conditions tab: the table is read anew, nothing is left that undo could not write back, and every
// cell shows what the store holds.
describe("undo after a shift pattern is deleted", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  const { year, month } = defaultMonth;
  const days = daysInMonth(year, month);
  const staff = new Map<string, number>();
  const patternIds = new Map<string, number>();

  async function call(name: string, args: unknown = {}) {
    const answer = await invokeInPage(page(), name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok;
  }

  const toolbar = () => page().locator('[data-screen="shift-toolbar"]');
  const cell = (name: string, day: number) => page().locator(`[data-cell="${staff.get(name)}#${day - 1}"]`);
  const popover = () => page().locator('[data-screen="cell-popover"]');
  const undoButton = (label: string) => toolbar().getByRole("button", { name: "↩ " + label });

  // Each cell of the table, and what it should show by the rows the store answers now.
  async function tableAndStore() {
    const patterns = (await call("list_patterns")) as ShiftPattern[];
    const rows = (await call("list_assignments", { year, month })) as Assignment[];
    const stored: Record<string, string> = {};
    for (const id of staff.values()) {
      for (let d = 0; d < days; d++) {
        const a = rows.find((r) => r.staffId === id && r.date === dateText(year, month, d + 1));
        const pattern = patterns.find((p) => p.id === a?.patternId);
        stored[`${id}#${d}`] = !a ? "" : a.kind === "rest" ? T.cell.rest : a.kind === "custom" ? T.cell.customMark : (pattern?.name[0] ?? "");
      }
    }
    const shown = Object.fromEntries(
      await page()
        .locator("[data-cell]")
        .evaluateAll((all) => all.map((e) => [(e as HTMLElement).dataset.cell!, (e as HTMLElement).innerText.trim()])),
    );
    return { shown, stored };
  }

  async function deletePattern(name: string) {
    await page().getByRole("tab", { name: T.nav.conditions }).click();
    const card = page().getByRole("region", { name: T.conditions.patternTitle });
    const names = card.getByRole("textbox", { name: new RegExp("^" + T.conditions.colName + " \\d+$") });
    await expect.poll(() => names.count()).toBeGreaterThan(0);
    const shown = await names.evaluateAll((all) => all.map((e) => (e as HTMLInputElement).value));
    await card.getByRole("button", { name: T.conditions.remove }).nth(shown.indexOf(name)).click();
    await page().getByRole("dialog", { name: T.confirm.title }).getByRole("button", { name: T.confirm.delete }).click();
    await expect.poll(async () => ((await call("list_patterns")) as ShiftPattern[]).some((p) => p.name === name)).toBe(false);
    await expect.poll(() => names.count()).toBe(shown.length - 1);
    await page().getByRole("tab", { name: T.nav.shift }).click();
  }

  async function expectTableIsStore() {
    await expect.poll(() => undoButton(T.toolbar.beforeMake).count()).toBe(1);
    expect(await undoButton(T.toolbar.undo).count()).toBe(0);
    expect(await page().getByRole("alert").count()).toBe(0);
    const { shown, stored } = await tableAndStore();
    expect(shown).toEqual(stored);
  }

  beforeAll(async () => {
    server = await startServer();
    browser = await openPage(server);
    await call("save_store", {
      store: { name: "駅前店", openWeekdays: 0b1111111, openFrom: 540, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false },
    });
    await call("set_setup_step", { step: 9 });
    // The store's first patterns go once ours are there: a store always keeps one.
    const first = (await call("list_patterns")) as ShiftPattern[];
    for (const [name, startMin, endMin] of [
      ["早番", 540, 1020],
      ["中番", 600, 1080],
      ["夕番", 780, 1260],
    ] as const) {
      patternIds.set(name, (await call("save_pattern", { pattern: { id: null, name, startMin, endMin, breakMin: 60 } })) as number);
    }
    for (const p of first) await call("delete_pattern", { id: p.id });
    for (const name of ["佐藤", "鈴木"]) {
      staff.set(name, (await call("save_staff", { input: { ...emptyStaffInput, name } })) as number);
    }
    const put = (name: string, day: number, pattern: string) =>
      call("set_assignment", {
        assignment: { staffId: staff.get(name), date: dateText(year, month, day), kind: "pattern", patternId: patternIds.get(pattern), fromMin: null, toMin: null },
      });
    await put("佐藤", 3, "中番");
    await put("佐藤", 4, "夕番");
    await put("鈴木", 4, "早番");
    await put("鈴木", 5, "中番");
    await page().reload();
    await cell("佐藤", 3).getByText("中", { exact: true }).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("after a plain edit", async () => {
    await cell("佐藤", 3).click();
    await popover().getByRole("button", { name: T.popover.makeRest }).click();
    await expect.poll(() => cell("佐藤", 3).innerText()).toBe(T.cell.rest);
    await expect.poll(() => undoButton(T.toolbar.undo).count()).toBe(1);

    // The undo step would put back 中番, which is gone; 鈴木's 中番 becomes own times.
    await deletePattern("中番");
    await expectTableIsStore();
    expect(await cell("鈴木", 5).innerText()).toBe(T.cell.customMark);
  });

  it("after handing a shift to another member", async () => {
    await cell("佐藤", 4).click();
    await popover().getByRole("button", { name: T.popover.replace }).click();
    await popover().getByRole("button", { name: new RegExp("^" + T.format.person("鈴木")) }).click();
    await popover().getByRole("button", { name: T.replace.choose }).click();
    await expect.poll(() => cell("鈴木", 4).innerText()).toBe("夕");
    expect(await cell("佐藤", 4).innerText()).toBe(T.cell.rest);
    await expect.poll(() => undoButton(T.toolbar.undo).count()).toBe(1);

    // Undoing would give 鈴木 back 早番 and 佐藤 the deleted 夕番, which the store refuses.
    await deletePattern("夕番");
    await expectTableIsStore();
    expect(await cell("鈴木", 4).innerText()).toBe(T.cell.customMark);
  });
});
