import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput } from "../../src/frame/records";
import { dateText, defaultMonth } from "../../src/frame/time";
import { expectFitsWindow, shiftScreenScrollers } from "./fitsWindow";
import { mayActAsAnotherUser, SAVE_THERE, theirLinkInASharedFolder } from "./anotherUser";
import { invokeNative, openPage, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";
import {
  drawings,
  endPrint,
  holdPrint,
  keepPrintPages,
  MONTH_PRINT,
  notePrint,
  printed,
  expectNoLoadsButFromTheUncleaned,
  watchLoads,
  withHostileMarkup,
} from "./printDrawings";

// The save-and-print dialog over a real month: the picture is the core's, and saving writes a real
// PDF where the (test server's) save dialog says.
describe("saving and printing the month", () => {
  let server: Server;
  let browser: Browser;
  // The user's own folder: nothing is ever saved inside the data folder.
  let files: string;
  const page = () => browser.page;
  const { year, month } = defaultMonth;

  async function call(name: string, args: unknown = {}) {
    const answer = await invokeNative(server, name, args);
    if (answer.err !== undefined) throw new Error(`${name}: ${answer.err}`);
    return answer.ok;
  }

  async function answerDialogs(answers: (string | null)[]) {
    const reply = await fetch(new URL("__test/dialog-answers", server.url), { method: "POST", body: JSON.stringify(answers) });
    expect(reply.ok).toBe(true);
  }

  const dialog = () => page().getByRole("dialog", { name: T.save.title });
  // The dialog reads the month's saved rows as the table has them, so the table comes first.
  const monthShown = (p: Browser["page"]) =>
    expect.poll(() => p.getByRole("button", { name: new RegExp(T.toolbar.concerns) }).count()).toBe(1);
  const openDialog = async () => {
    await monthShown(page());
    await page().getByRole("button", { name: T.toolbar.savePrint }).click();
    await expect.poll(() => dialog().locator("img").count()).toBe(1);
  };

  beforeAll(async () => {
    server = await startServer();
    files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
    await call("save_store", {
      store: { name: "駅前店", openWeekdays: 127, openFrom: 540, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false },
    });
    await call("set_setup_step", { step: 9 });
    const patternId = (await call("save_pattern", { pattern: { id: null, name: "日勤", startMin: 540, endMin: 1080, breakMin: 60 } })) as number;
    for (const name of ["花子", "太郎"]) {
      const staffId = (await call("save_staff", { input: { ...emptyStaffInput, name } })) as number;
      for (let day = 1; day <= 6; day++) {
        await call("set_assignment", {
          assignment: { staffId, date: dateText(year, month, day), kind: "pattern", patternId, fromMin: null, toMin: null },
        });
      }
    }
    browser = await openPage(server);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  it("shows the month's picture and saves a real PDF at the chosen path", async () => {
    await openDialog();
    // The warning counts the same lines as the toolbar's concerns button.
    const toolbarText = await page().getByRole("button", { name: new RegExp(T.toolbar.concerns) }).innerText();
    const lines = Number(/(\d+)\s*$/.exec(toolbarText)![1]);
    expect(lines).toBeGreaterThan(0);
    await expect.poll(() => dialog().innerText()).toContain("⚠ " + T.save.concernsBefore(lines));
    const src = await dialog().locator("img").getAttribute("src");
    expect(src?.startsWith("data:image/png;base64,")).toBe(true);
    await screenshot(page(), "save-print-1366");

    await dialog().getByRole("button", { name: T.save.concernsIgnore }).click();
    expect(await dialog().innerText()).not.toContain(T.save.concernsBefore(lines));

    const path = join(files, "month.pdf");
    await answerDialogs([path]);
    await dialog().getByRole("button", { name: new RegExp(T.save.pdf) }).click();
    await expect.poll(() => dialog().getByRole("status").innerText()).toBe("✓ " + T.save.saved);
    expect(readFileSync(path).subarray(0, 5).toString()).toBe("%PDF-");
    const info = execFileSync("pdfinfo", [path]).toString();
    expect(info).toMatch(/Pages:\s+1\b/);
    expect(execFileSync("pdffonts", [path]).toString()).toContain("NotoSansJP");
    rmSync(path);
  });

  it("says the save was given up when the dialog is cancelled, and writes nothing", async () => {
    await answerDialogs([null]);
    await dialog().getByRole("button", { name: new RegExp(T.save.excel) }).click();
    await expect.poll(() => dialog().getByRole("status").innerText()).toBe("✓ " + T.save.canceled);
    expect(existsSync(join(files, "month.pdf"))).toBe(false);
    await page().keyboard.press("Escape");
    await expect.poll(() => dialog().count()).toBe(0);
  });

  it("says so when another user's link stands at the chosen name in a shared folder, and leaves their file", async (ctx) => {
    if (!mayActAsAnotherUser()) ctx.skip();
    const planted = theirLinkInASharedFolder("month.pdf");
    try {
      await openDialog();
      await answerDialogs([planted.link]);
      await dialog().getByRole("button", { name: new RegExp(T.save.pdf) }).click();
      await expect.poll(() => dialog().getByText(SAVE_THERE, { exact: true }).count()).toBe(1);
      expect(await dialog().getByRole("status").count()).toBe(0);
      expect(planted.untouched()).toBe(true);
    } finally {
      planted.remove();
      await page().keyboard.press("Escape");
      await expect.poll(() => dialog().count()).toBe(0);
    }
  });

  it("prints the chart the core drew, alone, and takes it off the page afterwards", async () => {
    const sent = await keepPrintPages(page(), "shift_svg");
    await openDialog();
    await notePrint(page(), MONTH_PRINT);
    await dialog().getByRole("button", { name: new RegExp(T.save.print) }).click();
    await expect.poll(() => printed(page())).toMatchObject({ on: "on", drawings: 1 });
    const made = await drawings(page(), { sent: sent.original });
    expect(made).toHaveLength(1);
    expect(await drawings(page(), { markup: (await printed(page()))!.markup })).toEqual(made);
    await expect.poll(() => page().locator("#print-sheet").count()).toBe(0);
    expect(await page().evaluate(() => document.documentElement.hasAttribute("data-printing"))).toBe(false);
    await page().keyboard.press("Escape");
    await expect.poll(() => dialog().count()).toBe(0);
    await sent.stop();
  });

  it("lets nothing that could run or load into the printed chart, and keeps the core's drawing", async () => {
    // Each hostile piece sets the mark when it runs, or asks for an address when it is shown.
    const loads = await watchLoads(page());
    // The watch ends even when a check fails, so that no later test has its loads answered here.
    try {
      const mark = "window.__pageRan=1";
      const sent = await keepPrintPages(page(), "shift_svg", (svg) => withHostileMarkup(svg, mark));
      await openDialog();
      await holdPrint(page(), MONTH_PRINT);
      await dialog().getByRole("button", { name: new RegExp(T.save.print) }).click();
      await expect.poll(() => printed(page())).toBeDefined();
      expect(sent.pages[0]).toContain("<script>");
      const markup = (await printed(page()))!.markup;
      expect(markup).not.toContain("__pageRan");
      expect(markup).not.toMatch(/<(script|set|animate|foreignObject|iframe)\b/i);
      // The core's drawing, its names and its lines, comes first and is all still there.
      const [made] = await drawings(page(), { sent: sent.original });
      const [shown] = await drawings(page(), { markup });
      expect({ ...shown, children: shown.children.slice(0, made.children.length) }).toEqual(made);
      // Drawn as printed, the chart asks for nothing; the same page past the cleaner asks for every file.
      await expectNoLoadsButFromTheUncleaned(page(), loads, MONTH_PRINT, sent.pages[0]);
      await endPrint(page());
      await expect.poll(() => page().locator("#print-sheet").count()).toBe(0);
      await page().keyboard.press("Escape");
      await expect.poll(() => dialog().count()).toBe(0);
      await sent.stop();
    } finally {
      await loads.stop();
    }
  });

  it("fits the smallest window", async () => {
    const small = await openPage(server, SIZES.smallest);
    try {
      await monthShown(small.page);
      await small.page.getByRole("button", { name: T.toolbar.savePrint }).click();
      const shown = small.page.getByRole("dialog", { name: T.save.title });
      await expect.poll(() => shown.locator("img").count()).toBe(1);
      await expectFitsWindow(small.page, {
        buttons: await shown.getByRole("button").all(),
        texts: [
          shown.getByText(T.save.title, { exact: true }),
          shown.getByText(T.save.lead, { exact: true }),
          shown.getByRole("alert").getByText(/^⚠ /),
          ...[T.save.png, T.save.pngWhy, T.save.pdf, T.save.pdfWhy, T.save.excel, T.save.excelWhy, T.save.print, T.save.printWhy].map((text) =>
            shown.getByText(text, { exact: true }),
          ),
        ],
        scrollers: shiftScreenScrollers(small.page),
      });
      await screenshot(small.page, "save-print-1100");
    } finally {
      await small.close();
    }
  });
});
