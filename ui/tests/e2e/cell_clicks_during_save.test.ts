import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type Assignment, type ShiftPattern } from "../../src/frame/records";
import { dateText, dayLabel, defaultMonth, monthAfter } from "../../src/frame/time";
import { callNative } from "./companySetup";
import { invokeInPage, openPage, screenshot, startServer, type Browser, type Server } from "./harness";
import { holdCommands } from "./heldCommands";

const { year, month } = defaultMonth;

// The month table while its saves are slow (held on their way, as on a slow disk or share): the
// user goes on clicking, and every click and every change arrives.
describe("the month table while a change is on its way", () => {
  let server: Server;
  let browser: Browser;
  const staffIds: number[] = [];
  const page = () => browser.page;
  const cell = (staffId: number, day: number) => page().locator(`[data-cell="${staffId}#${day}"]`);
  const popover = () => page().locator("[data-screen=cell-popover]");
  const popoverDay = () => popover().locator("[id$=day]").innerText();
  const stored = async (m = { year, month }) => ((await invokeInPage(page(), "list_assignments", m)) as { ok: Assignment[] }).ok;
  // The cell writes the page has sent since the test began.
  const writes: string[] = [];

  // A shop of two people with 早番 and 遅番 among its patterns, and nothing planned yet.
  beforeAll(async () => {
    server = await startServer();
    const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
    await call("save_store", { store: { ...(await call<object>("get_store")), name: "駅前店", openWeekdays: 127 } });
    await call("set_setup_step", { step: 9 });
    const named = (await call<ShiftPattern[]>("list_patterns")).map((p) => p.name);
    if (!named.includes("早番")) await call("save_pattern", { pattern: { id: null, name: "早番", startMin: 540, endMin: 1020, breakMin: 60 } });
    if (!named.includes("遅番")) await call("save_pattern", { pattern: { id: null, name: "遅番", startMin: 780, endMin: 1260, breakMin: 60 } });
    for (const name of ["佐藤", "鈴木"]) staffIds.push(await call<number>("save_staff", { input: { ...emptyStaffInput, name } }));
    browser = await openPage(server);
    page().on("request", (r) => {
      if (r.url().endsWith("/invoke/set_assignment")) writes.push(r.postData() ?? "");
    });
    await cell(staffIds[0], 0).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("opens every cell clicked, at once, while the changes before are held on their way, and stores each change once", async () => {
    const [sato] = staffIds;
    const held = await holdCommands(page(), (name) => name === "set_assignment");
    const sent = writes.length;
    // Each pick is followed straight away by the next way on: a click on the next cell, Escape and
    // then a click, a click outside and then a click.
    const leave = [
      async (day: number) => cell(sato, day).click(),
      async (day: number) => (await page().keyboard.press("Escape"), await cell(sato, day).click()),
      async (day: number) => (await page().getByText(T.format.yearMonth(year, month), { exact: true }).click(), await cell(sato, day).click()),
    ];
    await cell(sato, 0).click();
    for (let day = 0; day < 9; day++) {
      await expect.poll(popoverDay).toBe("　" + dayLabel(year, month, day));
      await popover().getByRole("button", { name: new RegExp("^" + (day % 2 ? "遅番" : "早番")) }).click();
      if (day < 8) await leave[day % 3](day + 1);
    }
    await page().evaluate(() => document.fonts.ready);
    await screenshot(page(), "cells-clicked-during-held-saves-1366x800");
    // One write on its way at a time, in the order they were made; the cells wait, marked.
    expect(held.names()).toEqual(["set_assignment"]);
    expect(await page().locator("[data-cell][aria-busy=true]").count()).toBe(9);

    await held.open();
    await expect.poll(async () => (await stored()).length).toBe(9);
    const byDay = (await stored()).sort((a, b) => a.date.localeCompare(b.date));
    const patterns = await callNative<ShiftPattern[]>(server, "list_patterns");
    expect(byDay.map((a) => patterns.find((p) => p.id === a.patternId)?.name)).toEqual(["早番", "遅番", "早番", "遅番", "早番", "遅番", "早番", "遅番", "早番"]);
    expect(writes.length - sent).toBe(9);
    await expect.poll(() => cell(sato, 8).innerText()).toBe("早");
    expect(await cell(sato, 7).innerText()).toBe("遅");
    // The popover the last change was sent from gets out of the way once it is stored.
    await expect.poll(() => popover().count()).toBe(0);
    expect(await page().locator("[data-cell][aria-busy=true]").count()).toBe(0);
  });

  it("closes the popover once the change is stored, while the concerns after it are still being read", async () => {
    const [, suzuki] = staffIds;
    const held = await holdCommands(page(), (name) => name === "diagnose_current" || name === "legal_report");
    await cell(suzuki, 0).click();
    await popover().getByRole("button", { name: T.popover.makeRest }).click();
    await expect.poll(() => popover().count()).toBe(0);
    expect(await cell(suzuki, 0).innerText()).toBe(T.cell.rest);
    expect(held.names()).toContain("diagnose_current");
    await held.open();
  });

  it("a change stored after the user moved to the next month is told with its month, and undoes nothing there", async () => {
    const [, suzuki] = staffIds;
    const next = monthAfter(year, month);
    const held = await holdCommands(page(), (name) => name === "set_assignment");
    await cell(suzuki, 3).click();
    await popover().getByRole("button", { name: new RegExp("^遅番") }).click();
    await expect.poll(() => held.names()).toEqual(["set_assignment"]);
    await page().getByRole("button", { name: T.toolbar.nextMonth + " ▶" }).click();
    await expect.poll(() => page().getByText(T.banner.notMadeYet(next.month)).count()).toBe(1);

    await held.open();
    await expect.poll(() => page().getByRole("status").filter({ hasText: T.change.changedIn(year, month) }).count()).toBe(1);
    await page().evaluate(() => document.fonts.ready);
    await screenshot(page(), "cell-stored-after-month-change-1366x800");
    // The next month is as it was read: nothing of it to undo, nothing planned, its notice kept.
    expect(await page().getByRole("button", { name: "↩ " + T.toolbar.undo }).count()).toBe(0);
    expect(await page().getByRole("button", { name: "↩ " + T.toolbar.beforeMake }).count()).toBe(1);
    expect(await page().getByText(T.banner.notMadeYet(next.month)).count()).toBe(1);
    expect(await stored(next)).toEqual([]);
    expect((await stored()).find((a) => a.staffId === suzuki && a.date === dateText(year, month, 4))).toMatchObject({ kind: "pattern" });

    await page().getByRole("button", { name: "◀ " + T.toolbar.prevMonth }).click();
    await expect.poll(() => cell(suzuki, 3).innerText()).toBe("遅");
  });
});
