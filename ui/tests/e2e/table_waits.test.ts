import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import type { Assignment } from "../../src/frame/records";
import { dateText, defaultMonth } from "../../src/frame/time";
import { callNative } from "./companySetup";
import { invokeInPage, openPage, startServer, type Browser, type Server } from "./harness";
import { holdCommands } from "./heldCommands";
import { seedOpenStore } from "./seedStore";

const { year, month } = defaultMonth;

// Changes of the month table wait in the page while the one before them is on its way (held here
// as a slow or busy store would hold it). Whatever the user does next, each reaches the store it
// was made in, before anything that replaces that store or that month.
describe("changes of the month table that wait for their turn", () => {
  let server: Server;
  let browser: Browser;
  const staffIds: number[] = [];
  let secondStore = 0;
  const page = () => browser.page;
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const cell = (staffId: number, day: number) => page().locator(`[data-cell="${staffId}#${day}"]`);
  const popover = () => page().locator("[data-screen=cell-popover]");
  const stored = async () => ((await invokeInPage(page(), "list_assignments", { year, month })) as { ok: Assignment[] }).ok;
  const key = (a: Assignment) => [a.staffId, a.date, a.kind, a.patternId ?? ""].join("|");
  // The page's calls that write a cell or replace the data shown, in the order they were sent.
  const sent: string[] = [];

  // Picks 早番 for one member on each of the days, one after the other without waiting.
  const pickEarly = async (staffId: number, days: number[]) => {
    for (const day of days) {
      await cell(staffId, day).click();
      await popover().getByRole("button", { name: /^早番/ }).click();
    }
  };

  // 本店 with 佐藤 and 鈴木, and 二号店 with 田中, whose number in that store is 佐藤's in 本店.
  beforeAll(async () => {
    server = await startServer();
    const seed = (name: string, people: string[]) => seedOpenStore(server, name, people);
    staffIds.push(...(await seed("本店", ["佐藤", "鈴木"])));
    secondStore = await call<number>("create_store_profile", { name: "二号店" });
    await call("switch_store_profile", { id: secondStore });
    const [tanaka] = await seed("二号店", ["田中"]);
    expect(tanaka).toBe(staffIds[0]);
    await call("switch_store_profile", { id: 1 });
    browser = await openPage(server);
    page().on("request", (r) => {
      const name = r.url().match(/\/invoke\/(set_assignment|restore_shift_backup|switch_store_profile)$/)?.[1];
      if (name) sent.push(name);
    });
    await cell(staffIds[0], 0).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("the close waits for every change, and asks before the window goes while they still wait", async () => {
    const [sato] = staffIds;
    // Nothing waiting: the close is answered at once, with nothing to ask.
    expect(await page().evaluate(() => window.__harvoLeave!())).toBeNull();

    const held = await holdCommands(page(), (name) => name === "set_assignment");
    await pickEarly(sato, [0, 1, 2]);
    await expect.poll(() => held.names()).toEqual(["set_assignment"]);
    // The host closes the window as a page answers; here the answer is kept where the test reads it.
    await page().evaluate(() => {
      const closing = window as unknown as { leaveAnswer?: string | null };
      void window.__harvoLeave!().then((asked) => (closing.leaveAnswer = asked));
    });
    // What the host asks once its bound has passed, while they are still on their way.
    expect(await page().evaluate(() => window.__harvoUnsaved!())).toBe(T.change.waitingAtClose(3));
    expect(await page().evaluate(() => (window as unknown as { leaveAnswer?: string | null }).leaveAnswer)).toBeUndefined();

    await held.open();
    await expect.poll(() => page().evaluate(() => (window as unknown as { leaveAnswer?: string | null }).leaveAnswer)).toBeNull();
    expect((await stored()).filter((a) => a.staffId === sato).map((a) => a.date)).toEqual([0, 1, 2].map((d) => dateText(year, month, d + 1)));
  });

  it("restoring a copy of the month waits for the changes before it, which the copy then replaces", async () => {
    const [, suzuki] = staffIds;
    // Making the month anew keeps a copy of it as it is now.
    const copy = (await stored()).map(key).sort();
    await call("make_shift", { year, month });
    await page().reload();
    await cell(suzuki, 0).waitFor();

    const held = await holdCommands(page(), (name) => name === "set_assignment");
    sent.length = 0;
    await pickEarly(suzuki, [5, 6]);
    await page().getByRole("button", { name: "↩ " + T.toolbar.beforeMake }).click();
    const copies = page().locator("[data-screen=shift-copies]");
    // The copies take no press while a change before them is on its way: the press waits for them.
    await expect.poll(() => copies.getAttribute("aria-disabled")).toBe("true");
    const pressed = copies.getByRole("button", { name: T.shiftBackup.restore }).first().click();
    await expect.poll(() => held.names()).toEqual(["set_assignment"]);
    expect(sent).toEqual(["set_assignment"]);

    await held.open();
    await pressed;
    await expect.poll(() => copies.count()).toBe(0);
    expect(sent).toEqual(["set_assignment", "set_assignment", "restore_shift_backup"]);
    expect((await stored()).map(key).sort()).toEqual(copy);
    expect(await cell(suzuki, 5).innerText()).toBe("");
  });

  it("switching the store waits for the changes made in the first, and none reaches the second", async () => {
    const [sato] = staffIds;
    const held = await holdCommands(page(), (name) => name === "set_assignment");
    sent.length = 0;
    await pickEarly(sato, [10, 11, 12]);
    await page().locator("[data-store-switcher]").getByRole("button", { name: "二号店" }).click();
    await expect.poll(() => held.names()).toEqual(["set_assignment"]);
    expect(sent).toEqual(["set_assignment"]);

    await held.open();
    await expect.poll(() => sent).toEqual(["set_assignment", "set_assignment", "set_assignment", "switch_store_profile"]);
    await expect.poll(() => page().locator("[data-store-switcher] [aria-pressed=true]").innerText()).toBe("二号店");
    expect(await stored()).toEqual([]);
    await call("switch_store_profile", { id: 1 });
    const first = (await call<Assignment[]>("list_assignments", { year, month })).filter((a) => a.staffId === sato);
    expect(first.map((a) => a.date)).toEqual(expect.arrayContaining([10, 11, 12].map((d) => dateText(year, month, d + 1))));
  });
});
