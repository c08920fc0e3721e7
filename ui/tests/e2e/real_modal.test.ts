import type { Locator } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { callNative } from "./companySetup";
import { openPage, startServer, type Browser, type Server } from "./harness";
import { takesNothingBeneath } from "./modalChecks";
import { seedOpenStore } from "./seedStore";

// Every dialog of the page is the platform's modal dialog, in Chromium as it is: nothing beneath it
// takes the keyboard or the pointer. (The line that tells of a replacement is tested so where one
// waits and where one runs: stop_waiting and switch_keeps_saves.)
describe("the page beneath a dialog", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  const tab = (name: string) => page().getByRole("tab", { name });

  beforeAll(async () => {
    server = await startServer();
    await seedOpenStore(server, "本店", ["佐藤"]);
    await callNative(server, "set_setup_step", { step: 9 });
    browser = await openPage(server);
    await tab(T.nav.shift).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  const nightFrom = () => page().getByLabel(T.settings.nightTitle + " はじまり", { exact: true });

  // Raises a question over a screen; answers it and a field of the screen beneath it.
  const questions: [string, () => Promise<{ question: Locator; beneath: Locator }>][] = [
    [
      "the question asked before what was typed is left",
      async () => {
        await tab(T.nav.settings).click();
        await nightFrom().fill("21:00");
        await tab(T.nav.staff).click();
        return { question: page().getByRole("dialog", { name: T.change.goOnTitle }), beneath: nightFrom() };
      },
    ],
    [
      "a confirmation",
      async () => {
        await tab(T.nav.conditions).click();
        const card = page().getByRole("region", { name: T.conditions.patternTitle });
        await card.getByRole("button", { name: T.conditions.remove }).first().click();
        return { question: page().getByRole("dialog", { name: T.confirm.title }), beneath: card.getByLabel(`${T.conditions.colName} 2`, { exact: true }) };
      },
    ],
  ];

  it.for(questions)("under %s, Tab, a click and a key reach nothing beneath", async ([, raise]) => {
    await page().reload();
    await tab(T.nav.shift).waitFor();
    const { question, beneath } = await raise();
    await expect.poll(() => question.getAttribute("aria-disabled")).toBe(null);
    await takesNothingBeneath(page(), question, beneath);
    await page().keyboard.press("Escape");
    await expect.poll(() => question.count()).toBe(0);
  });

  it("a press beside the staff editor holding a typed name asks before closing it, and the focus stays in the name", async () => {
    await page().reload();
    await tab(T.nav.staff).click();
    await page().locator("[data-screen=staff] tbody tr").first().click();
    const editor = page().getByRole("dialog", { name: T.staffForm.titleEdit });
    const name = editor.locator("input").first();
    await expect.poll(() => editor.getAttribute("aria-disabled")).toBe(null);
    await name.fill("佐藤 花子");
    const inName = () => name.evaluate((field) => document.activeElement === field);
    expect(await inName()).toBe(true);

    // The dimmed area left of the panel.
    const panel = (await editor.locator(":scope > *").first().boundingBox())!;
    await page().mouse.move(panel.x / 2, panel.y + panel.height / 2);
    await page().mouse.down();
    expect(await inName()).toBe(true);
    await page().mouse.up();
    const asked = page().getByRole("dialog", { name: T.confirm.title });
    await expect.poll(() => asked.innerText()).toContain(T.check.discard);
    expect(await editor.count()).toBe(1);

    await asked.getByRole("button", { name: T.confirm.cancel }).click();
    await expect.poll(() => asked.count()).toBe(0);
    expect(await editor.count()).toBe(1);
    expect(await name.inputValue()).toBe("佐藤 花子");
    await expect.poll(inName).toBe(true);
    await page().keyboard.type("子");
    expect(await name.inputValue()).toBe("佐藤 花子子");
  });
});
