import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { dayLabel, defaultMonth } from "../../src/frame/time";
import { callNative } from "./companySetup";
import { holdWithSqlite, openPage, screenshot, startServer, type Browser, type Server } from "./harness";
import { seedOpenStore } from "./seedStore";

const { year, month } = defaultMonth;
// What the core answers for a write while another program holds the store's write lock.
const HELD = "いま別の処理をしています。少し待ってから、もう一度お試しください。";

// The one question asked before the page drops what it holds unsaved, in the real page against the
// real core: the store refuses a change because another program holds it, and the user then asks for
// something that would drop it. The question holds the keyboard and the pointer, answers no press
// begun before it could be seen, gives the focus back, and gives way to the window's close.
describe("the one question, in the page", () => {
  let server: Server;
  let browser: Browser;
  let sato = 0;
  const page = () => browser.page;
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const question = () => page().getByRole("dialog", { name: T.change.goOnTitle });
  const bar = () => page().locator("[data-store-switcher]");
  const openStore = () => bar().locator("[aria-pressed=true]").innerText();
  const notice = () => page().locator("[data-refusals]");
  const active = () => page().evaluate(() => document.activeElement?.textContent ?? null);
  const activeInQuestion = () => page().evaluate(() => document.querySelector("[data-go-on-question]")?.contains(document.activeElement) ?? false);
  const stores = async () => (await call<{ stores: unknown[] }>("list_store_profiles")).stores.length;
  const cellWhat = T.change.cellOf("佐藤", year, dayLabel(year, month, 0));

  // A rest on 佐藤's 1st, refused while another program holds the store, left above the table unread.
  async function refusedCell() {
    const letGo = await holdWithSqlite(join(server.dataDir, "shift.db"), ["c.execute('BEGIN IMMEDIATE')"]);
    try {
      await page().locator(`[data-cell="${sato}#0"]`).click();
      await page().locator("[data-screen=cell-popover]").getByRole("button", { name: T.popover.makeRest }).click();
      await expect.poll(() => page().locator("[data-screen=cell-popover]").getByRole("alert").allInnerTexts(), { timeout: 30_000 }).toEqual([
        T.change.notSaved + "\n" + HELD,
      ]);
    } finally {
      await letGo();
    }
    await page().keyboard.press("Escape");
    await expect.poll(() => notice().innerText()).toContain(HELD);
  }

  beforeAll(async () => {
    server = await startServer();
    [sato] = await seedOpenStore(server, "本店", ["佐藤"]);
    const second = await call<number>("create_store_profile", { name: "二号店" });
    await call("switch_store_profile", { id: second });
    await seedOpenStore(server, "二号店", ["田中"]);
    await call("switch_store_profile", { id: 1 });
    browser = await openPage(server);
    await page().locator(`[data-cell="${sato}#0"]`).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("holds the keyboard and the pointer, and gives the focus back to what was pressed", async () => {
    await refusedCell();
    await bar().getByRole("button", { name: "二号店" }).click();
    const held = [{ what: cellWhat, screen: T.nav.shift, refused: true }];
    await expect.poll(() => question().innerText()).toContain(T.change.goOnBody(held, T.change.replacements.switch.go));
    expect(await active()).toBe(T.change.goBack);
    await screenshot(page(), "one-question-asks-1366x800");

    // Tab never reaches what is behind the question, and Enter there changes nothing beneath it.
    for (let i = 0; i < 6; i++) {
      await page().keyboard.press("Tab");
      const focused = await page().evaluate(() => document.activeElement?.tagName ?? "");
      expect((await activeInQuestion()) || focused === "BODY").toBe(true);
    }
    // A press on a tab behind it does nothing: the page beneath is inert.
    const box = (await page().getByRole("tab", { name: T.nav.staff }).boundingBox())!;
    await page().mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    expect(await question().count()).toBe(1);
    expect(await page().getByRole("tab", { selected: true }).innerText()).toBe(T.nav.shift);

    await page().keyboard.press("Escape");
    await expect.poll(() => question().count()).toBe(0);
    await expect.poll(() => active()).toBe("二号店");
    expect(await openStore()).toBe("本店");
    expect(await notice().innerText()).toContain(HELD);
  });

  // The second press of a double-click on 「追加してこの店舗を開く」 lands where the question's way on
  // now stands: it began before the question could be seen, and makes no store.
  it("takes no answer from the second press of a double-click", async () => {
    const before = await stores();
    await bar().getByRole("button", { name: "＋ 店舗を追加" }).click();
    await page().getByRole("textbox", { name: "追加する店舗名" }).fill("三号店");
    await page().getByRole("button", { name: "追加してこの店舗を開く" }).dblclick();
    await expect.poll(() => question().count()).toBe(1);
    // Well past a double-click: it is still asked, and nothing was made.
    await page().waitForTimeout(1000);
    expect(await question().count()).toBe(1);
    expect(await stores()).toBe(before);
    await question().getByRole("button", { name: T.change.goBack }).click();
    await expect.poll(() => question().count()).toBe(0);
    expect(await page().getByRole("textbox", { name: "追加する店舗名" }).inputValue()).toBe("三号店");
    await page().getByRole("button", { name: "やめる" }).click();
  });

  // The window's close while the question is open: the window's box asks alone, about the same.
  it("gives way to the window's close, which asks alone", async () => {
    await bar().getByRole("button", { name: "二号店" }).click();
    await expect.poll(() => question().count()).toBe(1);
    const asked = await page().evaluate(() => window.__harvoLeave!());
    expect(asked).toBe(T.change.refusedAtClose([{ what: cellWhat, screen: T.nav.shift, refused: true }]));
    await expect.poll(() => question().count()).toBe(0);
    expect(await openStore()).toBe("本店");
  });

  // Going on lets the refusal go: the other store opens, and nothing of the refused change is stored.
  it("goes on when told to, once", async () => {
    await bar().getByRole("button", { name: "二号店" }).click();
    await question().getByRole("button", { name: T.change.goOn(T.change.replacements.switch.go) }).click();
    await expect.poll(() => openStore(), { timeout: 20_000 }).toBe("二号店");
    await call("switch_store_profile", { id: 1 });
    expect((await call<{ kind: string }[]>("list_assignments", { year, month })).filter((a) => a.kind === "rest")).toEqual([]);
  });
});
