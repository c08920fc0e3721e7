import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type Assignment, type ShiftPattern } from "../../src/frame/records";
import { dateText, dayLabel, defaultMonth, monthAfter } from "../../src/frame/time";
import { callNative } from "./companySetup";
import { holdWithSqlite, invokeInPage, openPage, screenshot, startServer, type Browser, type Server } from "./harness";
import { holdCommands } from "./heldCommands";

// What the core answers for a write while another program holds the store's write lock, after
// waiting some seconds for it.
const HELD = "いま別の処理をしています。少し待ってから、もう一度お試しください。";

const { year, month } = defaultMonth;

// Another program in the middle of a write to the store (a backup or sync tool may be): it holds
// the store's write lock until it is let go; the store's reads go on meanwhile.
const holdWriteLock = (store: string) => holdWithSqlite(store, ["c.execute('BEGIN IMMEDIATE')"]);

// Changes of the month table that meet a store another program holds: what the page says of them
// and what it shows, against the real core and another process holding the lock.
describe("changes of the month table while another program holds the store", () => {
  let server: Server;
  let browser: Browser;
  const staffIds: number[] = [];
  const page = () => browser.page;
  const store = () => join(server.dataDir, "shift.db");
  const cell = (staffId: number, day: number) => page().locator(`[data-cell="${staffId}#${day}"]`);
  const popover = () => page().locator("[data-screen=cell-popover]");
  const stored = async () => ((await invokeInPage(page(), "list_assignments", { year, month })) as { ok: Assignment[] }).ok;
  const storedAt = async (staffId: number, day: number) =>
    (await stored()).find((a) => a.staffId === staffId && a.date === dateText(year, month, day + 1)) ?? null;

  // A shop of two people; 佐藤 has 早番 on the 1st and the 2nd.
  beforeAll(async () => {
    server = await startServer();
    const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
    await call("save_store", { store: { ...(await call<object>("get_store")), name: "駅前店", openWeekdays: 127 } });
    await call("set_setup_step", { step: 9 });
    if ((await call<ShiftPattern[]>("list_patterns")).length === 0) {
      await call("save_pattern", { pattern: { id: null, name: "早番", startMin: 540, endMin: 1020, breakMin: 60 } });
    }
    const [early] = await call<ShiftPattern[]>("list_patterns");
    for (const name of ["佐藤", "鈴木"]) staffIds.push(await call<number>("save_staff", { input: { ...emptyStaffInput, name } }));
    for (const day of [1, 2]) {
      const assignment = { staffId: staffIds[0], date: dateText(year, month, day), kind: "pattern", patternId: early.id, fromMin: null, toMin: null, breakMin: null };
      await call("set_assignment", { assignment });
    }
    browser = await openPage(server);
    await cell(staffIds[0], 0).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("own times: pending while on their way, then not saved with the core's reason in place of a time error, kept to send again", async () => {
    const [sato] = staffIds;
    const before = await storedAt(sato, 0);
    const shown = await cell(sato, 0).innerText();
    await cell(sato, 0).click();
    await popover().getByRole("button", { name: T.popover.ownTime }).click();
    const from = popover().getByLabel(T.cell.fromLabel, { exact: true });
    const to = popover().getByLabel(T.cell.toLabel, { exact: true });
    // A time in a wrong form first: told, and nothing sent.
    await from.fill("10時");
    await popover().getByRole("button", { name: T.popover.applyTime }).click();
    await expect.poll(() => popover().getByRole("alert").allInnerTexts()).toEqual([T.check.timeShape]);
    await from.fill("10:00");
    await to.fill("翌1:00");

    const letGo = await holdWriteLock(store());
    try {
      await popover().getByRole("button", { name: T.popover.applyTime }).click();
      await expect.poll(() => popover().getByRole("status").innerText()).toBe(T.change.saving);
      expect(await popover().getByRole("button", { name: T.popover.applyTime }).isDisabled()).toBe(true);
      await screenshot(page(), "held-cell-saving-1366x800");
      // The refusal alone: the time error before it is no longer true.
      await expect.poll(() => popover().getByRole("alert").allInnerTexts()).toEqual([T.change.notSaved + "\n" + HELD]);
      // The popover keeps what was typed; the cell shows what is stored.
      expect([await from.inputValue(), await to.inputValue()]).toEqual(["10:00", "翌1:00"]);
      expect(await cell(sato, 0).innerText()).toBe(shown);
      expect(await storedAt(sato, 0)).toEqual(before);
      await page().evaluate(() => document.fonts.ready);
      await screenshot(page(), "held-cell-refused-1366x800");
    } finally {
      await letGo();
    }

    // Sent again as it stands once the other program has let go, it is stored.
    await popover().getByRole("button", { name: T.popover.applyTime }).click();
    await expect.poll(() => popover().count()).toBe(0);
    expect(await cell(sato, 0).innerText()).toBe(T.cell.customMark);
    expect(await storedAt(sato, 0)).toMatchObject({ kind: "custom", fromMin: 600, toMin: 1500 });
  });

  it("an undo of several cells whose second write is refused shows what is stored, says it did not finish, and keeps the rest undoable", async () => {
    const [sato, suzuki] = staffIds;
    // 佐藤's shift on the 2nd goes to 鈴木: one change of two cells.
    await cell(sato, 1).click();
    await popover().getByRole("button", { name: T.popover.replace }).click();
    await popover().getByRole("button", { name: new RegExp("^" + T.format.person("鈴木")) }).click();
    await popover().getByRole("button", { name: T.replace.choose }).click();
    await expect.poll(() => popover().count()).toBe(0);
    expect(await storedAt(suzuki, 1)).toMatchObject({ kind: "pattern" });

    // The undo writes 鈴木's cell back first; its second write, 佐藤's, meets the held store.
    let writes = 0;
    const held = await holdCommands(page(), (name) => /^(set|clear)_assignment$/.test(name) && ++writes === 2);
    await page().getByRole("button", { name: "↩ " + T.toolbar.undo }).click();
    await expect.poll(() => held.names()).toEqual(["set_assignment"]);
    const letGo = await holdWriteLock(store());
    try {
      await held.open();
      // Told above the table as a refused change is, with its month, until made good or closed.
      const told = page().locator("[data-refusals]");
      await expect.poll(() => told.count()).toBe(1);
      for (const said of [T.change.undoOf(year, month), T.change.undoUnfinished, HELD]) expect(await told.innerText()).toContain(said);
    } finally {
      await letGo();
    }
    await page().evaluate(() => document.fonts.ready);
    await screenshot(page(), "held-undo-unfinished-1366x800");
    // Half undone in the store, and so on screen: 鈴木's cell is empty again, 佐藤's still rest.
    expect(await storedAt(suzuki, 1)).toBeNull();
    expect(await storedAt(sato, 1)).toMatchObject({ kind: "rest" });
    await expect.poll(() => cell(suzuki, 1).innerText()).toBe("");
    expect(await cell(sato, 1).innerText()).toBe(T.cell.rest);
    expect(await page().locator(`[data-screen=shift-grid] [data-load-failed]`).count()).toBe(0);

    // What was not undone stays undoable, and so does the change before it (佐藤's own times).
    const undo = page().getByRole("button", { name: "↩ " + T.toolbar.undo });
    await undo.click();
    await expect.poll(() => storedAt(sato, 1)).toMatchObject({ kind: "pattern" });
    expect(await storedAt(suzuki, 1)).toBeNull();
    await expect.poll(() => cell(sato, 1).innerText()).toBe("早");
    expect(await cell(suzuki, 1).innerText()).toBe("");
    // Written back now, what the undo did not finish is made good, and told no more.
    await expect.poll(() => page().locator("[data-refusals]").count()).toBe(0);
    await undo.click();
    await expect.poll(() => storedAt(sato, 0)).toMatchObject({ kind: "pattern" });
    await expect.poll(() => cell(sato, 0).innerText()).toBe("早");
    await expect.poll(() => page().getByRole("button", { name: "↩ " + T.toolbar.beforeMake }).count()).toBe(1);
  });

  it("a change refused after the user moved to the next month is told there with its month and day; the month left shows what is stored", async () => {
    const [, suzuki] = staffIds;
    const next = monthAfter(year, month);
    await cell(suzuki, 4).click();
    const held = await holdCommands(page(), (name) => name === "set_assignment");
    await popover().getByRole("button", { name: new RegExp("^早番") }).click();
    await expect.poll(() => held.names()).toEqual(["set_assignment"]);
    await page().getByRole("button", { name: T.toolbar.nextMonth + " ▶" }).click();
    await expect.poll(() => page().getByText(T.banner.notMadeYet(next.month)).count()).toBe(1);

    const letGo = await holdWriteLock(store());
    try {
      await held.open();
      const told = page().locator("[data-refusals]");
      await expect
        .poll(() => told.innerText())
        .toContain(T.change.cellOf("鈴木", year, dayLabel(year, month, 4)) + T.change.notSaved + HELD);
      expect(await told.getAttribute("role")).toBe("alert");
      await page().evaluate(() => document.fonts.ready);
      await screenshot(page(), "held-cell-refused-after-month-change-1366x800");
    } finally {
      await letGo();
    }
    // The month on screen is its own: nothing to undo there, its notice stays.
    expect(await page().getByRole("button", { name: "↩ " + T.toolbar.beforeMake }).count()).toBe(1);
    expect(await page().getByText(T.banner.notMadeYet(next.month)).count()).toBe(1);
    await page().locator("[data-refusals]").getByRole("button", { name: T.confirm.close }).click();
    expect(await page().locator("[data-refusals]").count()).toBe(0);

    await page().getByRole("button", { name: "◀ " + T.toolbar.prevMonth }).click();
    await expect.poll(() => cell(suzuki, 4).count()).toBe(1);
    expect(await cell(suzuki, 4).innerText()).toBe("");
    expect(await storedAt(suzuki, 4)).toBeNull();
  });

  it("two clicks on a rest wish while the store is held: the dialog shows what the store holds, opened again too", async () => {
    const [, suzuki] = staffIds;
    const date = dateText(year, month, 10);
    const storedWish = async () =>
      ((await invokeInPage(page(), "list_wishes", { year, month })) as { ok: { staffId: number; date: string; kind: string }[] }).ok.find(
        (w) => w.staffId === suzuki && w.date === date,
      )?.kind ?? null;
    await page().getByRole("button", { name: T.toolbar.wishes }).click();
    const dialog = page().locator("[data-screen=wishes]");
    const wish = dialog.locator(`[data-wish="${suzuki}#9"]`);
    await expect.poll(() => wish.innerText()).toBe(T.wishes.noneMark);

    const letGo = await holdWriteLock(store());
    try {
      await wish.click();
      await wish.click();
      expect(await wish.innerText()).toBe(T.wishes.mustMark);
      // The first is refused once the core has waited for the store; the second goes on behind it.
      await expect.poll(() => dialog.getByRole("alert").innerText()).toBe(HELD);
    } finally {
      await letGo();
    }
    await expect.poll(storedWish).toBe("must_rest");
    await expect.poll(() => wish.innerText()).toBe(T.wishes.mustMark);
    await dialog.getByRole("button", { name: T.make.close }).last().click();
    await expect.poll(() => dialog.count()).toBe(0);
    await page().getByRole("button", { name: T.toolbar.wishes }).click();
    await expect.poll(() => wish.innerText()).toBe(T.wishes.mustMark);
    await dialog.getByRole("button", { name: T.make.close }).last().click();
  });
});
