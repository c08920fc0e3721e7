import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import type { Locator } from "playwright-core";
import { describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { SAME_SPOT_PX } from "../../src/frame/pressRule";
import { keepAutoCopy } from "./autoCopy";
import { callNative } from "./companySetup";
import { holdWithSqlite, openBrowser, startServer, type Browser, type Server } from "./harness";
import { seedOpenStore } from "./seedStore";
import { undoAfterEach } from "./restoreFlow";
import { readStore, storeFile } from "./storeFiles";

// What the core answers for a write while another program holds the store's write lock.
const HELD = "いま別の処理をしています。少し待ってから、もう一度お試しください。";

// Only a press aimed at a question answers it, in Chromium's own layout: the question that a press
// raises stands where none of its buttons is under that press, so a second press there (a slow
// double-click, a press made again in doubt) lands on none of them and answers nothing; a key held
// down answers nothing; a press made once the question could be read answers it.
describe("presses that a question takes", () => {
  const later = undoAfterEach();
  let server: Server;
  let browser: Browser;
  // The commands the page sent that make, restore or ask before deleting.
  const sent: string[] = [];
  const page = () => browser.page;
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const bar = () => page().locator("[data-store-switcher]");
  const openStore = () => bar().locator("[aria-pressed=true]").innerText();
  const tab = (name: string) => page().getByRole("tab", { name });

  // 本店 with 佐藤 and a copy of itself kept as an automatic one, in a window of that size.
  async function open(width: number, height: number) {
    server = await startServer();
    later(() => server.stop());
    const [sato] = await seedOpenStore(server, "本店", ["佐藤"]);
    const copyTime = await keepAutoCopy(server);
    browser = await openBrowser(width, height);
    later(() => browser.close());
    sent.length = 0;
    page().on("request", (r) => {
      const name = r.url().match(/\/invoke\/(\w+)$/)?.[1];
      if (name === "create_store_profile" || name === "restore_backup" || name === "pattern_in_use") sent.push(name);
    });
    await page().goto(server.url);
    await page().locator(`[data-cell="${sato}#0"]`).waitFor();
    return { sato, copyTime };
  }

  // Presses the middle of `button` as a person's pointer does, with no wait of the driver's; answers
  // where, and when it went.
  async function pressMiddle(button: Locator) {
    await button.scrollIntoViewIfNeeded();
    const box = (await button.boundingBox())!;
    const spot = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const at = Date.now();
    await page().mouse.click(spot.x, spot.y);
    return { spot, at };
  }

  // None of the question's buttons stands under the spot, nor as near it as a hand pressing there
  // again may land.
  async function noButtonUnder(question: Locator, spot: { x: number; y: number }) {
    const boxes = await Promise.all((await question.getByRole("button").all()).map((b) => b.boundingBox()));
    const near = SAME_SPOT_PX;
    const under = boxes.filter(
      (b) => b !== null && spot.x >= b.x - near && spot.x <= b.x + b.width + near && spot.y >= b.y - near && spot.y <= b.y + b.height + near,
    );
    expect(under).toEqual([]);
  }

  // A second press on the spot of the first, a slow double-click's time after it: measured, for it
  // is what is tested. Resolves once the question may be answered, by when the press would have
  // answered it.
  async function pressAgainThere(question: Locator, first: { spot: { x: number; y: number }; at: number }) {
    await page().waitForTimeout(Math.max(0, 700 - (Date.now() - first.at)));
    const gap = Date.now() - first.at;
    await page().mouse.click(first.spot.x, first.spot.y);
    expect(gap).toBeGreaterThanOrEqual(520);
    await expect.poll(() => question.getAttribute("aria-disabled")).toBe(null);
    expect(await question.count()).toBe(1);
  }

  // A rest on 佐藤's 1st that the store refused while another program held it, left above the table unread.
  async function refusedCell(sato: number) {
    const letGo = await holdWithSqlite(storeFile(server.dataDir, 1), ["c.execute('BEGIN IMMEDIATE')"]);
    try {
      await page().locator(`[data-cell="${sato}#0"]`).click();
      await page().locator("[data-screen=cell-popover]").getByRole("button", { name: T.popover.makeRest }).click();
      await expect.poll(() => page().locator("[data-screen=cell-popover]").getByRole("alert").innerText()).toContain(HELD);
    } finally {
      await letGo();
    }
    await page().keyboard.press("Escape");
    await expect.poll(() => page().locator("[data-refusals]").innerText()).toContain(HELD);
  }

  const sizes: [number, number][] = [
    [1024, 768],
    [1366, 768],
    [1920, 1080],
  ];

  it.for(sizes)("at %i×%i, the restore's 元に戻す stands aside from the copy's button that raised it", async ([width, height]) => {
    const { copyTime } = await open(width, height);
    await tab(T.nav.settings).click();
    const first = await pressMiddle(page().locator("li", { hasText: copyTime }).getByRole("button", { name: T.backup.autoRestore }));
    const asked = page().getByRole("dialog", { name: T.backup.confirmTitle });
    await expect.poll(() => asked.count()).toBe(1);
    await noButtonUnder(asked, first.spot);
    await pressAgainThere(asked, first);
    expect(sent).toEqual([]);

    await page().evaluate(() => ((window as unknown as { before: boolean }).before = true));
    await asked.getByRole("button", { name: T.backup.confirmYes }).click();
    await expect
      .poll(() => page().evaluate(() => (window as unknown as { before?: boolean }).before ?? false), { timeout: 30_000 })
      .toBe(false);
    expect(sent).toEqual(["restore_backup"]);
  });

  it.for(sizes)("at %i×%i, with a refused change unread, the add-store's way on stands aside from the press that asked", async ([width, height]) => {
    const { sato } = await open(width, height);
    await refusedCell(sato);
    const folder = join(server.dataDir, "stores");
    const stores = () => (existsSync(folder) ? readdirSync(folder) : []);
    const storesBefore = stores();
    await bar().getByRole("button", { name: "＋ 店舗を追加" }).click();
    await page().getByRole("textbox", { name: "追加する店舗名" }).fill("二号店");
    const first = await pressMiddle(page().getByRole("button", { name: "追加してこの店舗を開く" }));
    const question = page().getByRole("dialog", { name: T.change.goOnTitle });
    await expect.poll(() => question.count()).toBe(1);
    await noButtonUnder(question, first.spot);
    await pressAgainThere(question, first);
    expect(sent).toEqual([]);
    expect(stores()).toEqual(storesBefore);
    expect((await call<{ stores: unknown[] }>("list_store_profiles")).stores).toHaveLength(1);

    await question.getByRole("button", { name: T.change.goOn(T.change.replacements.addStore.go) }).click();
    await expect.poll(openStore, { timeout: 30_000 }).toBe("二号店");
    expect(sent).toEqual(["create_store_profile"]);
  });

  it("a held Enter on a pattern's 消す asks once and deletes nothing; a press once it has shown deletes", async () => {
    await open(1366, 768);
    await tab(T.nav.conditions).click();
    const card = page().getByRole("region", { name: T.conditions.patternTitle });
    const names = () => readStore(storeFile(server.dataDir, 1), "SELECT name FROM shift_pattern ORDER BY id");
    const before = names();
    const removeFirst = card.getByRole("button", { name: T.conditions.remove }).first();
    await removeFirst.focus();

    // Held down, repeating as a held key does, until its repeats have reached the question for a
    // while after it could be answered.
    const question = page().getByRole("dialog", { name: T.confirm.title });
    await page().keyboard.down("Enter");
    let repeatsOnReadyQuestion = 0;
    for (const downAt = Date.now(); repeatsOnReadyQuestion < 5 && Date.now() - downAt < 20_000; ) {
      const ready = (await question.count()) === 1 && (await question.getAttribute("aria-disabled")) === null;
      await page().keyboard.down("Enter");
      if (ready) repeatsOnReadyQuestion++;
      await page().waitForTimeout(30);
    }
    await page().keyboard.up("Enter");
    expect(repeatsOnReadyQuestion).toBe(5);

    await expect.poll(() => question.getAttribute("aria-disabled")).toBe(null);
    expect(await question.count()).toBe(1);
    expect(sent).toEqual(["pattern_in_use"]);
    expect(names()).toEqual(before);

    await question.getByRole("button", { name: T.confirm.delete }).click();
    await expect.poll(() => question.count()).toBe(0);
    await expect.poll(names).toEqual(before.slice(1));
  });
});
