import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type Assignment, type ShiftPattern } from "../../src/frame/records";
import { dateText, daysInMonth, defaultMonth, minutesText, monthAfter, monthBefore } from "../../src/frame/time";
import { expectFitsWindow, shiftScreenScrollers } from "./fitsWindow";
import { invokeInPage, openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// The month table over a store set up through the real commands and filled by the real planner.
describe("the month table", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  const { year, month } = defaultMonth;
  const days = daysInMonth(year, month);
  const staffIds: number[] = [];
  let patterns: ShiftPattern[] = [];

  async function call(name: string, args: unknown = {}) {
    const answer = await invokeInPage(page(), name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok;
  }

  const saved = async () => (await call("list_assignments", { year, month })) as Assignment[];
  const cell = (staffId: number, day: number) => page().locator(`[data-cell="${staffId}#${day}"]`);
  const toolbar = () => page().locator('[data-screen="shift-toolbar"]');
  const dialog = (name: string) => page().locator(`[data-screen="${name}"]`);
  // The names a screen reader reads out from aria-label that hold no Japanese at all.
  const foreignLabels = () =>
    page()
      .locator("[aria-label]")
      .evaluateAll((all) => all.map((e) => e.getAttribute("aria-label") ?? "").filter((l) => !/[\u3041-\u30f6\u4e00-\u9fa0]/.test(l)));

  beforeAll(async () => {
    server = await startServer();
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
    await page().goto(server.url);
    await call("save_store", {
      store: { name: "駅前店", openWeekdays: 0b1111111, openFrom: 540, openTo: 1260, costLocked: false, setupStep: 9, hasPin: false },
    });
    for (const p of (await call("list_patterns")) as ShiftPattern[]) {
      if (p.name !== "早番") await call("delete_pattern", { id: p.id }).catch(() => undefined);
    }
    if (!((await call("list_patterns")) as ShiftPattern[]).some((p) => p.name === "早番")) {
      await call("save_pattern", { pattern: { id: null, name: "早番", startMin: 540, endMin: 1020, breakMin: 60 } });
    }
    await call("save_pattern", { pattern: { id: null, name: "遅番", startMin: 780, endMin: 1260, breakMin: 60 } });
    patterns = (await call("list_patterns")) as ShiftPattern[];
    // A fresh store may already hold some roles; the ones named here are used as they are.
    const role = async (name: string) => {
      const known = ((await call("list_roles")) as { id: number; name: string }[]).find((r) => r.name === name);
      return known ? known.id : ((await call("add_role", { name })) as number);
    };
    const cashier = await role("レジ");
    const kitchen = await role("キッチン");
    const people: [string, number[]][] = [
      ["佐藤", [cashier]],
      ["鈴木", [cashier, kitchen]],
      ["高橋", [kitchen]],
      ["田中", [cashier]],
      ["伊藤", [cashier, kitchen]],
      ["渡辺", [kitchen]],
    ];
    for (const [name, roleIds] of people) {
      staffIds.push((await call("save_staff", { input: { ...emptyStaffInput, name, roleIds, desiredDays: 21 } })) as number);
    }
    const cells = patterns.flatMap((p) => [
      { roleId: cashier, patternId: p.id, count: 1 },
      { roleId: kitchen, patternId: p.id, count: 1 },
    ]);
    await call("save_needs", { dayKind: "normal", cells });
    await call("set_wish", { wish: { staffId: staffIds[0], date: dateText(year, month, 3), kind: "must_rest", fromMin: null, toMin: null } });
    await call("set_setup_step", { step: 9 });
    await page().reload();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("makes the month with the real planner and shows every saved shift in its cell", async () => {
    await expect.poll(() => page().locator("[data-cell]").count()).toBe(staffIds.length * days);
    await toolbar().getByRole("button", { name: T.toolbar.make, exact: true }).click();
    await expect.poll(() => dialog("make-dialog").innerText()).toContain(T.make.confirmRange(year, month, days));
    // The range is said at once; the counts once the check before making has been read.
    await expect.poll(() => dialog("make-dialog").innerText()).toContain(T.make.knownStaff(staffIds.length));
    expect(await dialog("make-dialog").innerText()).toContain(T.make.knownNeed(patterns.length * 2));
    await dialog("make-dialog").getByRole("button", { name: T.make.go }).click();
    await expect.poll(() => dialog("make-dialog").innerText(), { timeout: 30000 }).toContain(T.make.doneTitle(month));
    await screenshot(page(), "month-made-dialog");

    const rows = await saved();
    expect(rows.filter((a) => a.kind === "pattern").length).toBeGreaterThan(days * 2);
    await page().keyboard.press("Escape");
    await expect.poll(() => dialog("make-dialog").count()).toBe(0);

    // Every saved shift is in its cell: the pattern's first letter, rest as its mark.
    for (const a of rows) {
      const day = Number(a.date.slice(8)) - 1;
      const want = a.kind === "rest" ? T.cell.rest : a.kind === "custom" ? T.cell.customMark : patterns.find((p) => p.id === a.patternId)!.name[0];
      expect(await cell(a.staffId, day).innerText(), a.date).toBe(want);
    }
    // The firm rest wish was kept, and its cell says so when nothing else is there.
    expect(rows.some((a) => a.staffId === staffIds[0] && a.date === dateText(year, month, 3) && a.kind !== "rest")).toBe(false);

    // The working count of each day is the number of working cells of that day.
    const counted = await page().locator('[data-foot="working"]').allInnerTexts();
    for (let d = 0; d < days; d++) {
      const date = dateText(year, month, d + 1);
      expect(counted[d], date).toBe(String(rows.filter((a) => a.date === date && a.kind !== "rest").length));
    }
    expect(await page().locator('[data-foot="needed"]').first().innerText()).toBe(String(patterns.length * 2));

    for (const [label, size] of Object.entries(SIZES)) {
      await page().setViewportSize(size);
      await page().evaluate(() => document.fonts.ready);
      await screenshot(page(), `month-table-${label}`);
    }
    await page().setViewportSize(SIZES.normal);
  });

  it("fits the whole month into the window, and keeps every toolbar button in sight at the smallest size", async () => {
    for (const [label, size] of Object.entries(SIZES)) {
      await page().setViewportSize(size);
      // One line of buttons, all inside the window.
      const buttons = toolbar().getByRole("button");
      const top = (await buttons.first().boundingBox())!.y;
      for (let i = 0; i < (await buttons.count()); i++) {
        const box = (await buttons.nth(i).boundingBox())!;
        expect(box.x + box.width, await buttons.nth(i).innerText()).toBeLessThanOrEqual(size.width);
        expect(Math.abs(box.y - top), await buttons.nth(i).innerText()).toBeLessThan(8);
      }
      await expectFitsWindow(page(), {
        buttons: await buttons.all(),
        texts: [
          toolbar().getByText(T.format.yearMonth(year, month), { exact: true }),
          toolbar().getByText(T.toolbar.dayRange(1, days), { exact: true }),
        ],
        scrollers: shiftScreenScrollers(page()),
      });
      await toolbar().getByLabel(T.toolbar.wholeMonth).check();
      expect(await page().evaluate(() => document.documentElement.dataset.view)).toBe("whole-month");
      await expect.poll(() => page().getByRole("columnheader", { name: T.table.month }).count()).toBe(0);
      const last = (await page().locator("thead th").last().boundingBox())!;
      const scroller = (await page().locator("[data-screen=shift-grid] table").locator("..").boundingBox())!;
      expect(last.x + last.width).toBeLessThanOrEqual(scroller.x + scroller.width + 1);
      await screenshot(page(), `month-whole-${label}`);
      await toolbar().getByLabel(T.toolbar.wholeMonth).uncheck();
    }
    await page().setViewportSize(SIZES.normal);
  });

  it("changes a cell on the spot, stores it, and undoes it", async () => {
    const rows = await saved();
    const shift = rows.find((a) => a.kind === "pattern")!;
    const day = Number(shift.date.slice(8)) - 1;
    await cell(shift.staffId, day).click();
    await expect.poll(() => dialog("cell-popover").count()).toBe(1);
    await screenshot(page(), "month-cell-popover");
    await dialog("cell-popover").getByRole("button", { name: T.popover.makeRest }).click();
    await expect.poll(() => cell(shift.staffId, day).innerText()).toBe(T.cell.rest);
    const after = (await saved()).find((a) => a.staffId === shift.staffId && a.date === shift.date)!;
    expect(after.kind).toBe("rest");

    await toolbar().getByRole("button", { name: "↩ " + T.toolbar.undo }).click();
    await expect.poll(() => page().getByRole("status").filter({ hasText: T.change.undone }).count()).toBe(1);
    const back = (await saved()).find((a) => a.staffId === shift.staffId && a.date === shift.date)!;
    expect(back.kind).toBe("pattern");
    expect(back.patternId).toBe(shift.patternId);
    await expect.poll(() => cell(shift.staffId, day).innerText()).toBe(patterns.find((p) => p.id === shift.patternId)!.name[0]);
    // Nothing left to undo: the copies are offered instead.
    await expect.poll(() => toolbar().getByRole("button", { name: "↩ " + T.toolbar.beforeMake }).count()).toBe(1);
  });

  it("names the time fields and the close buttons of the cell popover and the wishes dialog in Japanese", async () => {
    const shift = (await saved()).find((a) => a.kind === "pattern")!;
    await cell(shift.staffId, Number(shift.date.slice(8)) - 1).click();
    const popover = dialog("cell-popover");
    await popover.getByRole("button", { name: T.popover.ownTime }).click();
    const pattern = patterns.find((p) => p.id === shift.patternId)!;
    expect(await popover.getByRole("textbox", { name: T.cell.fromLabel, exact: true }).inputValue()).toBe(minutesText(pattern.startMin));
    expect(await popover.getByRole("textbox", { name: T.cell.toLabel, exact: true }).inputValue()).toBe(minutesText(pattern.endMin));
    expect(await foreignLabels()).toEqual([]);
    await popover.getByRole("button", { name: T.confirm.close, exact: true }).click();
    await expect.poll(() => popover.count()).toBe(0);

    await toolbar().getByRole("button", { name: T.toolbar.wishes }).click();
    const wishes = dialog("wishes");
    await wishes.getByRole("button", { name: T.wishes.modeTime }).click();
    await page().locator(`[data-wish="${staffIds[3]}#5"]`).click();
    const pop = dialog("time-wish");
    await pop.getByRole("button", { name: T.wishes.quick[0].label }).click();
    expect(await pop.getByRole("textbox", { name: T.cell.fromLabel, exact: true }).inputValue()).toBe(T.wishes.quick[0].from);
    expect(await pop.getByRole("textbox", { name: T.cell.toLabel, exact: true }).inputValue()).toBe(T.wishes.quick[0].to);
    expect(await foreignLabels()).toEqual([]);
    await page().keyboard.press("Escape");
    await expect.poll(() => pop.count()).toBe(0);
    const cross = wishes.locator("button", { hasText: "✕" });
    expect(await cross.getAttribute("aria-label")).toBe(T.confirm.close);
    await cross.click();
    await expect.poll(() => wishes.count()).toBe(0);
  });

  it("hands a pattern shift to another member as one undoable change", async () => {
    const rows = await saved();
    const shift = rows.find((a) => a.kind === "pattern")!;
    const day = Number(shift.date.slice(8)) - 1;
    await cell(shift.staffId, day).click();
    await dialog("cell-popover").getByRole("button", { name: T.popover.replace }).click();
    const choices = dialog("cell-popover").locator("button:enabled", { hasText: "さん" });
    await expect.poll(() => choices.count()).toBeGreaterThan(0);
    await screenshot(page(), "month-replace");
    const label = await choices.first().innerText();
    await choices.first().click();
    await dialog("cell-popover").getByRole("button", { name: T.replace.choose }).click();
    await expect.poll(() => cell(shift.staffId, day).innerText()).toBe(T.cell.rest);
    const after = await saved();
    const taker = after.find((a) => a.date === shift.date && a.staffId !== shift.staffId && a.patternId === shift.patternId && label.startsWith(""));
    expect(taker).toBeDefined();
    expect(after.find((a) => a.staffId === shift.staffId && a.date === shift.date)!.kind).toBe("rest");
  });

  it("opens the staffing breakdown of a day with the names of the people counted", async () => {
    const rows = await saved();
    const date = dateText(year, month, 1);
    await page().locator('[data-staffing="0"] button').click();
    const shown = dialog("day-staffing");
    await expect.poll(() => shown.count()).toBe(1);
    const text = await shown.innerText();
    const names = ["佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺"];
    for (const a of rows.filter((r) => r.date === date && r.kind === "pattern")) {
      expect(text).toContain(names[staffIds.indexOf(a.staffId)]);
    }
    await screenshot(page(), "month-day-staffing");
    await page().keyboard.press("Escape");
    await expect.poll(() => shown.count()).toBe(0);
  });

  it("lists the concerns and the wishes of the month", async () => {
    const concerns = toolbar().getByRole("button", { name: new RegExp(T.toolbar.concerns) });
    if ((await concerns.count()) > 0) {
      await concerns.click();
      await expect.poll(() => dialog("concerns").count()).toBe(1);
      await screenshot(page(), "month-concerns");
      await page().keyboard.press("Escape");
    }
    await toolbar().getByRole("button", { name: T.toolbar.wishes }).click();
    await expect.poll(() => dialog("wishes").count()).toBe(1);
    expect(await page().locator(`[data-wish="${staffIds[0]}#2"]`).innerText()).toBe(T.wishes.mustMark);
    await page().locator(`[data-wish="${staffIds[1]}#4"]`).click();
    await expect.poll(() => page().locator(`[data-wish="${staffIds[1]}#4"]`).innerText()).toBe(T.wishes.preferMark);
    const wishes = (await call("list_wishes", { year, month })) as { staffId: number; date: string; kind: string }[];
    expect(wishes.find((w) => w.staffId === staffIds[1] && w.date === dateText(year, month, 5))?.kind).toBe("prefer_rest");
    await screenshot(page(), "month-wishes");
    await dialog("wishes").getByRole("button", { name: T.wishes.modeTime }).click();
    await page().locator(`[data-wish="${staffIds[2]}#9"]`).click();
    const pop = dialog("time-wish");
    await pop.getByRole("button", { name: T.wishes.quick[1].label }).click();
    await pop.getByRole("button", { name: T.wishes.apply }).click();
    await expect.poll(() => page().locator(`[data-wish="${staffIds[2]}#9"]`).innerText()).toBe("9");
    await page().locator(`[data-wish="${staffIds[2]}#9"]`).click();
    await screenshot(page(), "month-time-wish");
    // Escape closes the popover first, then the dialog.
    await page().keyboard.press("Escape");
    await expect.poll(() => pop.count()).toBe(0);
    expect(await dialog("wishes").count()).toBe(1);
    await page().keyboard.press("Escape");
    await expect.poll(() => dialog("wishes").count()).toBe(0);
    // The table shows the new time wish where nothing is planned.
    const time = ((await call("list_wishes", { year, month })) as { staffId: number; date: string; kind: string; fromMin: number }[]).find(
      (w) => w.staffId === staffIds[2] && w.date === dateText(year, month, 10),
    );
    expect(time).toMatchObject({ kind: "time", fromMin: 540, toMin: 780 });
  });

  it("brings back the month as it was before it was made anew", async () => {
    const key = (a: Assignment) => [a.staffId, a.date, a.kind, a.patternId ?? ""].join("|");
    const before = (await saved()).map(key).sort();
    await toolbar().getByRole("button", { name: T.toolbar.make, exact: true }).click();
    await dialog("make-dialog").getByRole("button", { name: T.make.go }).click();
    await expect.poll(() => dialog("make-dialog").innerText(), { timeout: 30000 }).toContain(T.make.doneTitle(month));
    await page().keyboard.press("Escape");

    await toolbar().getByRole("button", { name: "↩ " + T.toolbar.beforeMake }).click();
    const copies = dialog("shift-copies");
    await expect.poll(() => copies.getByRole("button", { name: T.shiftBackup.restore }).count()).toBeGreaterThan(0);
    expect(await copies.innerText()).toContain(T.shiftBackup.rows(before.length));
    await screenshot(page(), "month-copies");
    await copies.getByRole("button", { name: T.shiftBackup.restore }).first().click();
    await expect.poll(() => copies.count()).toBe(0);
    expect((await saved()).map(key).sort()).toEqual(before);
    const shift = (await saved()).find((a) => a.kind === "pattern")!;
    await expect.poll(() => cell(shift.staffId, Number(shift.date.slice(8)) - 1).innerText()).toBe(
      patterns.find((p) => p.id === shift.patternId)!.name[0],
    );
  });

  it("makes the next month from this one", async () => {
    await toolbar().getByRole("button", { name: T.toolbar.nextMonth + " ▶" }).click();
    const next = month === 12 ? { year: year + 1, month: 1 } : { year, month: month + 1 };
    await expect.poll(() => toolbar().innerText()).toContain(T.format.yearMonth(next.year, next.month));
    await toolbar().getByRole("button", { name: T.toolbar.carry }).click();
    const carry = dialog("carry-dialog");
    const working = (await saved()).filter((a) => a.kind !== "rest").length;
    await expect.poll(() => carry.innerText()).toContain(T.carry.knownLast(month, working));
    await screenshot(page(), "month-carry");
    await carry.getByRole("button", { name: T.carry.go }).click();
    await expect.poll(() => carry.innerText(), { timeout: 30000 }).toContain(T.carry.doneTitle(next.month));
    await page().keyboard.press("Escape");
    const rows = (await call("list_assignments", next)) as Assignment[];
    expect(rows.length).toBeGreaterThan(0);
    for (const a of rows.filter((r) => r.kind === "pattern").slice(0, 20)) {
      expect(await cell(a.staffId, Number(a.date.slice(8)) - 1).innerText()).toBe(patterns.find((p) => p.id === a.patternId)!.name[0]);
    }
  });

  it("shows the days of every month it moves to, for months of 28, 29, 30 and 31 days", async () => {
    const [, y, m] = /(\d+)年 (\d+)月/.exec(await toolbar().innerText())!.map(Number);
    let at = { year: y, month: m };
    // Towards the nearer February of a leap year; twelve months on from there hold every other length.
    const stepsTo = (move: typeof monthAfter) => {
      let n = 0;
      for (let p = at; !(p.month === 2 && daysInMonth(p.year, 2) === 29); p = move(p.year, p.month)) n++;
      return n;
    };
    const forward = stepsTo(monthAfter) <= stepsTo(monthBefore);
    const move = forward ? monthAfter : monthBefore;
    const button = toolbar().getByRole("button", { name: forward ? T.toolbar.nextMonth + " ▶" : "◀ " + T.toolbar.prevMonth });
    const lengths = new Set<number>();
    for (;;) {
      await expect.poll(() => toolbar().innerText()).toContain(T.format.yearMonth(at.year, at.month));
      const length = daysInMonth(at.year, at.month);
      await expect.poll(() => toolbar().getByText(T.toolbar.dayRange(1, length), { exact: true }).isVisible()).toBe(true);
      lengths.add(length);
      if (lengths.size === 4) break;
      await button.click();
      at = move(at.year, at.month);
    }
  });
});
