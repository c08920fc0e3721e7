import type { Locator } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { dateText, defaultMonth } from "../../src/frame/time";
import { keepAutoCopy } from "./autoCopy";
import { callNative } from "./companySetup";
import { openPage, startServer, type Browser, type Page, type Server } from "./harness";
import { holdCommands } from "./heldCommands";
import { takesNothingBeneath } from "./modalChecks";
import { seedOpenStore } from "./seedStore";
import { readStore, storeFile } from "./storeFiles";

const { year, month } = defaultMonth;

// What replaces the data shown waits for the saves on their way before it, for as long as they do
// not answer. The user may stop waiting: nothing is replaced, and the saves answer in their turn. A
// question asked meanwhile takes no press until they have answered.
describe("a replacement waiting on a save that does not answer", () => {
  let server: Server;
  let browser: Browser;
  let second = 0;
  let sato = 0;
  let copyTime = "";
  const page = () => browser.page;
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const bar = () => page().locator("[data-store-switcher]");
  const openStore = () => bar().locator("[aria-pressed=true]").innerText();
  const tab = (name: string) => page().getByRole("tab", { name });
  // The commands that replace, as the page sent them.
  const sent: string[] = [];
  const restores = () => sent.filter((name) => name === "restore_backup");

  // 本店's cell of 佐藤 on a day, as its file holds it; none in 二号店, whose 田中 has 佐藤's number.
  const restOn = (profile: number, day: number) =>
    readStore(storeFile(server.dataDir, profile), `SELECT kind FROM shift_assignment WHERE staff_id = ${sato} AND date = '${dateText(year, month, day + 1)}'`);

  const startOnMain = async () => {
    await call("switch_store_profile", { id: 1 });
    await page().reload();
    await page().locator(`[data-cell="${sato}#0"]`).waitFor();
    await expect.poll(openStore).toBe("本店");
    sent.length = 0;
  };

  beforeAll(async () => {
    server = await startServer();
    [sato] = await seedOpenStore(server, "本店", ["佐藤"]);
    copyTime = await keepAutoCopy(server);
    second = await call<number>("create_store_profile", { name: "二号店" });
    await call("switch_store_profile", { id: second });
    await seedOpenStore(server, "二号店", ["田中"]);
    await call("switch_store_profile", { id: 1 });
    browser = await openPage(server);
    page().on("request", (r) => {
      const name = r.url().match(/\/invoke\/(\w+)$/)?.[1];
      if (name === "switch_store_profile" || name === "restore_backup") sent.push(name);
    });
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  const withdrawals: [string, (status: Locator, page: Page) => Promise<void>][] = [
    ["やめる", (status) => status.getByRole("button", { name: T.change.stopWaiting }).click()],
    ["Escape", (_, page) => page.keyboard.press("Escape")],
  ];

  it.for(withdrawals.map(([way, withdraw], i) => [way, withdraw, 10 + i] as const))(
    "a switch waiting on a cell's save, withdrawn by %s: the store stays 本店, and the save answers in its turn",
    async ([, withdraw, day]) => {
      await startOnMain();
      const held = await holdCommands(page(), (name) => name === "set_assignment");
      await page().locator(`[data-cell="${sato}#${day}"]`).click();
      await page().locator("[data-screen=cell-popover]").getByRole("button", { name: T.popover.makeRest }).click();
      await expect.poll(() => held.names()).toEqual(["set_assignment"]);

      await bar().getByRole("button", { name: "二号店" }).click();
      const status = page().locator("[data-replacing=switch]");
      await expect.poll(() => status.getByRole("status").innerText()).toContain(T.change.savingBeforeReplacing(T.change.replacements.switch.will));
      expect(await status.getByRole("button", { name: T.change.stopWaiting }).count()).toBe(1);
      // The page beneath takes nothing while it waits; the focus stays on the way out of the wait.
      await takesNothingBeneath(page(), status, tab(T.nav.conditions));

      await withdraw(status, page());
      await expect.poll(() => status.count()).toBe(0);
      // Withdrawn, it says nothing and leaves all as it was.
      expect(await bar().getByRole("alert").count()).toBe(0);
      expect(await openStore()).toBe("本店");

      await held.open();
      await expect.poll(() => restOn(1, day)).toEqual(["rest"]);
      expect(restOn(second, day)).toEqual([]);
      // Its save answered, the switch still does not run.
      await expect.poll(() => page().locator("[data-screen=cell-popover]").count()).toBe(0);
      expect(sent).toEqual([]);
      expect(await openStore()).toBe("本店");
      expect(await bar().getByRole("button", { name: "本店" }).getAttribute("aria-pressed")).toBe("true");
    },
  );

  // The night hours saved on the settings, their save held on its way, and the restore of the copy
  // asked for meanwhile: answers its question.
  async function restoreAskedWhileSaving() {
    await startOnMain();
    await tab(T.nav.settings).click();
    const held = await holdCommands(page(), (name) => name === "save_legal_settings");
    const night = page().getByRole("region", { name: T.settings.nightTitle });
    await page().getByLabel(T.settings.nightTitle + " はじまり", { exact: true }).fill("21:00");
    await night.getByRole("button", { name: T.staffForm.save }).click();
    await expect.poll(() => held.names()).toEqual(["save_legal_settings"]);
    await page().locator("li", { hasText: copyTime }).getByRole("button", { name: T.backup.autoRestore }).click();
    const asked = page().getByRole("dialog", { name: T.backup.confirmTitle });
    await expect.poll(() => asked.count()).toBe(1);
    return { held, asked };
  }

  const nightStored = () => readStore(storeFile(server.dataDir, 1), "SELECT value FROM legal_setting WHERE key = 'night_from_min'");

  const declines: [string, (asked: Locator, page: Page) => Promise<void>][] = [
    // Taken at once, though the save still waits.
    ["Escape", async (_, page) => page.keyboard.press("Escape")],
    // Taken once the question may be answered: the press waits for that.
    ["やめる", (asked) => asked.getByRole("button", { name: T.backup.confirmNo }).click()],
  ];

  it.for(declines)("the restore's question said no to by %s while a save waits: no restore is sent", async ([, decline]) => {
    const { held, asked } = await restoreAskedWhileSaving();
    const declined = decline(asked, page());
    await held.open();
    await declined;
    await expect.poll(() => asked.count()).toBe(0);
    await expect.poll(nightStored).toEqual(["1260"]);
    expect(restores()).toEqual([]);
    expect(await page().locator("[data-replacing]").count()).toBe(0);
  });

  it("the restore's question takes no press while a save waits, and once it has answered, restores as asked", async () => {
    const { held, asked } = await restoreAskedWhileSaving();
    const shownAt = Date.now();
    expect(await asked.getAttribute("aria-disabled")).toBe("true");
    const restore = asked.getByRole("button", { name: T.backup.confirmYes });
    // Pressed well after a double-click's time, by the pointer and by the keyboard: the save still
    // waits, so the question could not be read yet.
    await page().waitForTimeout(Math.max(0, 800 - (Date.now() - shownAt)));
    // Neither begins the restore: nothing says it waits for the save.
    const box = (await restore.boundingBox())!;
    await page().mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    expect(await page().locator("[data-replacing]").count()).toBe(0);
    await restore.focus();
    await page().keyboard.press("Enter");
    expect(await page().locator("[data-replacing]").count()).toBe(0);
    expect(await asked.getAttribute("aria-disabled")).toBe("true");
    expect(await asked.count()).toBe(1);

    await held.open();
    await expect.poll(nightStored).toEqual(["1260"]);
    await expect.poll(() => asked.getAttribute("aria-disabled")).toBe(null);
    // None of the presses made while it waited is taken later.
    expect(await asked.count()).toBe(1);
    expect(restores()).toEqual([]);

    await page().evaluate(() => ((window as unknown as { before: boolean }).before = true));
    await restore.click();
    await expect
      .poll(() => page().evaluate(() => (window as unknown as { before?: boolean }).before ?? false), { timeout: 30_000 })
      .toBe(false);
    expect(restores()).toEqual(["restore_backup"]);
    // The copy was made before the night hours were typed: restored, they are as they were.
    expect(nightStored()).not.toEqual(["1260"]);
  });
});
