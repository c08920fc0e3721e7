import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { CT } from "../../src/dictionary/company";
import type { CompanyView } from "../../src/screens/company/types";
import { dateText, defaultMonth } from "../../src/frame/time";
import { callNative, collectProblems, seedTwoStores, shootBothSizes } from "./companySetup";
import {
  COMPANY_PRINT,
  drawings,
  endPrint,
  holdPrint,
  hostileMarkup,
  keepPrintPages,
  notePrint,
  printed,
  printedSheets,
  expectNoLoadsButFromTheUncleaned,
  watchLoads,
  withHostileMarkup,
} from "./printDrawings";
import { openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// Company mode driven in a real browser against the native core: two single stores are set up through
// the ordinary commands, the settings card turns them into one company, and the company screens then
// work on that document. Every answer comes from the core.
// The page opens on the month after today's; the tests work on that month.
const { year, month } = defaultMonth;
const day3 = dateText(year, month, 3);

describe("company screens", () => {
  let server: Server;
  let browser: Browser;
  const problems: string[] = [];
  const page = () => browser.page;
  const button = (name: string) => page().getByRole("button", { name, exact: true });

  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);

  // What the document holds now, read the way the screen reads it.
  const snapshot = () => call<CompanyView>("company_command", { op: "snapshot", year, month, payload: {}, revision: null });

  const shoot = (name: string) => shootBothSizes(page(), name);

  beforeAll(async () => {
    server = await startServer();
    await seedTwoStores(server, async () => {
      await call("save_pattern", { pattern: { id: null, name: "早番", startMin: 540, endMin: 1020, breakMin: 60 } });
      await call("add_role", { name: "レジ" });
      return [];
    });
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
    collectProblems(page(), problems);
    await page().goto(server.url);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("starts company mode from the settings card and reloads into the company screen", async () => {
    await page().getByRole("tab", { name: T.nav.settings }).click();
    await button(CT.start.open).click();
    const dialog = page().getByRole("dialog", { name: CT.start.dialogLabel });
    await expect.poll(() => dialog.getByText(CT.start.heading).count()).toBe(1);
    await screenshot(page(), "company-start-1366x800");
    await dialog.getByRole("button", { name: CT.start.start }).click();
    await page().locator("[data-screen=company] nav").waitFor();
    expect(await call("company_status")).toEqual({ enabled: true });
    await expect.poll(() => page().getByRole("checkbox", { name: "駅前店" }).isChecked()).toBe(true);
  });

  it("adds a duty from the day dialog, shows it on the board, and undoes it", async () => {
    const cell = page().getByRole("button", { name: "山田 花子" + day3 + "本店の勤務" });
    await cell.click();
    const day = page().getByRole("dialog", { name: CT.board.dayLabel });
    await day.getByRole("button", { name: CT.board.addDuty }).click();
    const editor = page().getByRole("dialog", { name: CT.board.editorLabel });
    await editor.getByLabel(CT.board.pattern).selectOption({ label: "早番（9:00〜17:00）" });
    await editor.getByRole("button", { name: CT.board.save }).click();
    await expect.poll(() => editor.count()).toBe(0);
    await expect.poll(() => day.getByText("本店　9:00〜17:00").count()).toBe(1);
    await shoot("company-day");
    await day.getByRole("button", { name: CT.board.close }).click();
    await expect.poll(() => cell.textContent()).toContain("早番");
    const duties = (await snapshot()).duties;
    expect(duties.map((d) => [d.date, d.label, d.fromMin, d.toMin, d.locked])).toEqual([[day3, "早番", 540, 1020, true]]);
    await shoot("company-board");

    await button(CT.frame.undo).click();
    await page().getByRole("dialog", { name: CT.frame.undoTitle }).getByRole("button", { name: CT.frame.confirmRun }).click();
    await expect.poll(async () => (await snapshot()).duties.length).toBe(0);
    await expect.poll(() => cell.textContent()).not.toContain("早番");
  });

  it("registers pasted names and saves a person's hour limit in quarters", async () => {
    await button(CT.frame.tabs.staff).click();
    await button(CT.staff.paste).click();
    const paste = page().getByRole("dialog", { name: CT.staff.pasteLabel });
    await paste.getByLabel(CT.staff.pasteArea).fill("田中 健\n\n伊藤 さくら\t2年目");
    await expect.poll(() => paste.getByText(CT.staff.pasteCount(2), { exact: false }).count()).toBe(1);
    await paste.getByRole("button", { name: CT.staff.pasteSubmit }).click();
    await expect.poll(() => paste.count()).toBe(0);
    const names = (await snapshot()).people.map((p) => p.staff.name);
    expect(names).toEqual(expect.arrayContaining(["田中 健", "伊藤 さくら"]));

    const row = page().getByRole("row").filter({ hasText: "田中 健" });
    await expect.poll(() => row.getByText(CT.staff.unconfirmed).count()).toBe(1);
    await row.getByRole("button", { name: CT.staff.edit }).click();
    const editor = page().getByRole("dialog", { name: CT.staff.editorLabel });
    await editor.getByLabel(CT.staff.hourLimit).fill("160.25");
    await shoot("company-person");
    await editor.getByRole("button", { name: CT.staff.save }).click();
    await expect.poll(() => editor.count()).toBe(0);
    const tanaka = (await snapshot()).people.find((p) => p.staff.name === "田中 健")!;
    expect([tanaka.maxMonthMinutes, tanaka.conditionsConfirmed]).toEqual([9615, true]);
    await expect.poll(() => row.getByText(CT.staff.status.active).count()).toBe(1);
    await shoot("company-staff");
  });

  it("saves the travel time and keeps the user on the help tab while it is unsaved", async () => {
    await button(CT.frame.tabs.help).click();
    await page().getByLabel(CT.help.defaultTravel).fill("45");
    await button(CT.frame.tabs.planning).click();
    await expect.poll(() => page().getByRole("alert").textContent()).toBe(CT.frame.refuseHelpTab);
    await button(CT.help.save).click();
    await expect.poll(() => page().getByText(CT.help.saved).count()).toBe(1);
    expect((await snapshot()).defaultTravelMinutes).toBe(45);
    await shoot("company-help");
  });

  it("stores a jinjer id without the blanks around it", async () => {
    await button(CT.frame.tabs.planning).click();
    const id = page().getByLabel(CT.planning.jinjerLabel("山田 花子"));
    await id.fill("  E001 ");
    await id.blur();
    await button(CT.planning.save).click();
    await expect.poll(() => page().getByText(CT.planning.saved).count()).toBe(1);
    const yamada = (await snapshot()).people.find((p) => p.staff.name === "山田 花子")!;
    const profile = (await snapshot()).planningPolicy.people.find((p) => p.personId === yamada.staff.id);
    expect(profile?.jinjerId).toBe("E001");
    await shoot("company-planning");
  });

  it("edits a member store's conditions through the single-store screen", async () => {
    await button(CT.frame.tabs.conditions).click();
    await page().locator("[data-screen=conditions]").waitFor();
    await expect.poll(() => page().locator("[data-screen=conditions]").getByText("早番").count()).toBeGreaterThan(0);
    await shoot("company-conditions");
    // A pattern saved on the single-store screen becomes a change of the company document, and the next
    // operation of the company screen carries the revision that change produced.
    const before = await snapshot();
    const breakField = page().getByLabel(T.conditions.colBreak + " 1", { exact: true });
    await breakField.fill("50");
    await breakField.blur();
    await expect.poll(async () => (await snapshot()).revision).toBe(before.revision + 1);
    const main = (await snapshot()).stores.find((s) => s.name === "本店")!;
    expect(main.patterns[0].breakMin).toBe(50);
    await page().getByLabel(CT.storeSettings.storeLabel).selectOption({ label: "駅前店" });
    await page().locator("[data-screen=conditions]").waitFor();
    await expect.poll(() => page().locator("[data-screen=conditions]").getByRole("textbox", { name: T.conditions.storeName }).inputValue().catch(() => "")).toBe("駅前店");
    await button(CT.frame.tabs.help).click();
    await page().getByLabel(CT.help.defaultTravel).fill("40");
    await button(CT.help.save).click();
    await expect.poll(() => page().getByText(CT.help.saved).count()).toBe(1);
    expect((await snapshot()).revision).toBe(before.revision + 2);
  });

  it("sets the cost PIN of a store in the settings tab and shows the saved night hours", async () => {
    await button(CT.frame.tabs.settings).click();
    // The conditions tab left 駅前店 chosen; the cost settings follow the same choice.
    await expect.poll(() => page().getByRole("region", { name: CT.storeSettings.costTitle("駅前店") }).count()).toBe(1);
    await page().getByLabel(CT.storeSettings.pinField).fill("2580");
    await button(CT.storeSettings.pinApply).click();
    await expect.poll(() => page().getByText(CT.storeSettings.pinDone).count()).toBe(1);
    await page().getByLabel(CT.frame.costStoreLabel).selectOption({ label: "本店" });
    await expect.poll(() => page().getByLabel(CT.storeSettings.nightFromLabel).inputValue()).toBe("22:00");
    expect(await page().getByLabel(CT.storeSettings.nightToLabel).inputValue()).toBe("翌5:00");
    await page().getByLabel(CT.storeSettings.pinField).fill("2580");
    await button(CT.storeSettings.pinApply).click();
    await expect.poll(() => page().getByText(CT.storeSettings.pinDone).count()).toBe(1);
    const stores = (await snapshot()).stores;
    expect(stores.find((s) => s.name === "本店")?.store.costLocked).toBe(true);
    await shoot("company-settings");
  });

  it("shows the month's records and asks the PIN before the cost figures", async () => {
    await button(CT.frame.tabs.records).click();
    await expect.poll(() => page().getByText(CT.records.totalsHint).count()).toBe(1);
    await expect.poll(() => page().getByRole("button", { name: "山田 花子" + day3 + CT.records.allStores + "の実績" }).count()).toBe(1);
    await shoot("company-records");
    await button(CT.records.lockMark + CT.records.costButton).click();
    const pins = page().getByRole("dialog", { name: CT.cost.pinLabel });
    // Both stores were locked with 2580 on the way here (駅前店 while it was the chosen store).
    await pins.getByLabel(CT.cost.pinField("本店")).fill("2580");
    await pins.getByLabel(CT.cost.pinField("駅前店")).fill("2580");
    await pins.getByRole("button", { name: CT.cost.pinOpen }).click();
    const report = page().getByRole("dialog", { name: CT.cost.reportLabel });
    await expect.poll(() => report.getByRole("button", { name: CT.cost.viewStores }).count()).toBe(1);
    expect(await report.getByRole("alert").count()).toBe(0);
    await shoot("company-cost");
    await report.getByRole("button", { name: CT.cost.close }).click();
  });

  it("previews the print pages of the selected stores, and prints the drawing the core made", async () => {
    const sent = await keepPrintPages(page(), "company_print");
    await button(CT.frame.tabs.stores).click();
    await button(CT.frame.print).click();
    const dialog = page().getByRole("dialog", { name: CT.output.printLabel });
    await expect.poll(() => dialog.locator("svg").count()).toBeGreaterThan(0);
    await shoot("company-print");
    const made = await drawings(page(), { sent: sent.original });
    expect(await drawings(page(), { svgIn: dialog })).toEqual(made);
    await notePrint(page(), COMPANY_PRINT);
    await dialog.getByRole("button", { name: CT.output.print }).click();
    await expect.poll(() => printed(page())).toMatchObject({ on: "on", drawings: made.length });
    expect(await drawings(page(), { markup: (await printed(page()))!.markup })).toEqual(made);
    await expect.poll(() => page().locator("#company-print").count()).toBe(0);
    expect(await page().evaluate(() => document.documentElement.hasAttribute("data-company-printing"))).toBe(false);
    await dialog.getByRole("button", { name: CT.output.close }).click();
    await sent.stop();
  });

  it("prints exactly one sheet per page in Chromium's print to PDF", async () => {
    const sent = await keepPrintPages(page(), "company_print");
    await button(CT.frame.print).click();
    const dialog = page().getByRole("dialog", { name: CT.output.printLabel });
    await expect.poll(() => dialog.locator("svg").count()).toBeGreaterThan(0);
    await holdPrint(page(), COMPANY_PRINT);
    await dialog.getByRole("button", { name: CT.output.print }).click();
    await expect.poll(() => printed(page())).toMatchObject({ on: "on", drawings: sent.pages.length });
    const sheets = await printedSheets(page());
    await endPrint(page());
    await expect.poll(() => page().locator("#company-print").count()).toBe(0);
    await dialog.getByRole("button", { name: CT.output.close }).click();
    await sent.stop();
    expect(sheets).toBe(sent.pages.length);
  });

  it("lets nothing that could run or load in a page into the preview or the print, and keeps the page's drawing", async () => {
    // Each hostile piece sets the mark when it runs, or asks for an address when it is shown.
    const loads = await watchLoads(page());
    // The watch ends even when a check fails, so that no later test has its loads answered here.
    try {
      const mark = "window.__pageRan=1";
      const hostile = hostileMarkup(mark);
      const sent = await keepPrintPages(page(), "company_print", (svg) => withHostileMarkup(svg, mark));
      await button(CT.frame.print).click();
      const dialog = page().getByRole("dialog", { name: CT.output.printLabel });
      await expect.poll(() => dialog.locator("svg").count()).toBeGreaterThan(0);
      expect(sent.pages.length).toBeGreaterThan(0);
      expect(sent.pages.every((p) => p.includes(hostile))).toBe(true);
      await loads.settled();
      await holdPrint(page(), COMPANY_PRINT);
      await dialog.getByRole("button", { name: CT.output.print }).click();
      await expect.poll(() => printed(page())).toBeDefined();
      const markup = (await printed(page()))!.markup;

      for (const shown of [await dialog.innerHTML(), markup]) {
        expect(shown).not.toContain("__pageRan");
        expect(shown).not.toMatch(/<(script|set|animate|foreignObject|iframe)\b/i);
      }
      // The core's drawing, its names and its lines, comes first in each page and is all still there.
      const made = await drawings(page(), { sent: sent.original });
      for (const shown of [await drawings(page(), { svgIn: dialog }), await drawings(page(), { markup })]) {
        expect(shown.map((d, i) => ({ ...d, children: d.children.slice(0, made[i].children.length) }))).toEqual(made);
      }
      // Shown in the preview and drawn as printed, the pages ask for nothing; a page past the cleaner
      // asks for every file.
      await expectNoLoadsButFromTheUncleaned(page(), loads, COMPANY_PRINT, sent.pages[0]);
      await endPrint(page());
      await expect.poll(() => page().locator("#company-print").count()).toBe(0);
      await dialog.getByRole("button", { name: CT.output.close }).click();
      await sent.stop();
    } finally {
      await loads.stop();
    }
  });

  it("ran every screen above without a script error", () => {
    expect(problems).toEqual([]);
  });
});
