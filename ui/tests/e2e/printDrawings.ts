import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Request, Route } from "playwright-core";
import { expect } from "vitest";
import type { Page } from "./harness";

// The drawings of the printouts as the core sent them, and as the window shows and prints them.

export interface SentPages {
  // The pages as the core made them, and as they reached the page after `change`.
  original: string[];
  pages: string[];
  stop(): Promise<void>;
}

// Passes the core's replies to `command` (the company pages, or the month's one chart) on to the
// page, each page changed by `change`, and keeps both.
export async function keepPrintPages(
  page: Page,
  command: "company_print" | "shift_svg",
  change: (svg: string) => string = (svg) => svg,
): Promise<SentPages> {
  const url = `**/invoke/${command}`;
  const handler = async (route: Route) => {
    const response = await route.fetch();
    const answer = (await response.json()) as { ok?: string[] | string };
    if (answer.ok === undefined) return route.fulfill({ response });
    sent.original = typeof answer.ok === "string" ? [answer.ok] : answer.ok;
    sent.pages = sent.original.map(change);
    await route.fulfill({ response, json: { ok: typeof answer.ok === "string" ? sent.pages[0] : sent.pages } });
  };
  const sent: SentPages = { original: [], pages: [], stop: () => page.unroute(url, handler) };
  await page.route(url, handler);
  return sent;
}

export interface Drawing {
  attributes: string[];
  children: unknown[];
}

// Each page's drawing: the names, attributes and texts of its elements, in order. Namespace
// declarations are left out: inside an HTML page an element takes its namespace from where it stands.
// The pages are read from the SVG elements under `svgIn`, from markup as the window holds it, or
// from page texts as the core sent them.
export async function drawings(page: Page, from: { svgIn: Locator } | { markup: string } | { sent: string[] }): Promise<Drawing[]> {
  const holder = "svgIn" in from ? await from.svgIn.elementHandle() : null;
  const markup = "markup" in from ? from.markup : null;
  const sent = "sent" in from ? from.sent : null;
  return page.evaluate(
    ([holder, markup, sent]) => {
      const attributes = (el: Element) =>
        Array.from(el.attributes)
          .filter((a) => !a.name.startsWith("xmlns"))
          .map((a) => `${a.name}=${a.value}`)
          .sort();
      const children = (el: Element): unknown[] =>
        Array.from(el.childNodes).map((n) => (n instanceof Element ? [n.localName, attributes(n), children(n)] : n.textContent));
      let svgs: Element[];
      if (sent !== null) {
        svgs = sent.map((text) => new DOMParser().parseFromString(text, "image/svg+xml").documentElement);
      } else {
        // A template's content is inert: reading the markup runs nothing.
        const inert = document.createElement("template");
        if (markup !== null) inert.innerHTML = markup;
        svgs = Array.from((holder ?? inert.content).querySelectorAll("svg"));
      }
      return svgs.map((svg) => ({ attributes: attributes(svg), children: children(svg) }));
    },
    [holder, markup, sent] as const,
  );
}

// Where the hostile pieces would load from: the window asking is what counts, and `watchLoads`
// answers each ask with nothing.
const LOAD_ADDRESS = "http://127.0.0.1:9/harvo-loaded/";

// Each way a drawing could make the window fetch, by the file its piece asks for once shown.
const LOADING_PIECES: Record<string, string> = {
  "sheet.css": `<style>@import url("${LOAD_ADDRESS}sheet.css");</style>`,
  "paint.svg": `<style>text { fill: url(${LOAD_ADDRESS}paint.svg#a) }</style>`,
  "picture.png": `<image href="${LOAD_ADDRESS}picture.png" width="9" height="9"/>`,
  "fill.svg": `<rect width="9" height="9" fill="url(${LOAD_ADDRESS}fill.svg#a)"/>`,
  "mask.png": `<rect width="9" height="9" mask="image-set('${LOAD_ADDRESS}mask.png' 1x)"/>`,
};

// The files a hostile drawing asks for when nothing cleans it, in order of name.
export const LOADING_FILES = Object.keys(LOADING_PIECES).sort();

// What a name could become if it ever reached a page as markup; each piece runs `mark` when it runs,
// or loads from LOAD_ADDRESS when it is shown.
export function hostileMarkup(mark: string): string {
  return [
    ...Object.values(LOADING_PIECES),
    `<a href="java&#9;script:${mark}"><text x="5" y="5">リンク</text></a>`,
    `<a xlink:href="javascript:${mark}"><text x="5" y="15">リンク</text></a>`,
    `<set attributeName="onmouseover" to="${mark}"/>`,
    `<animate attributeName="href" values="javascript:${mark}"/>`,
    `<script>${mark}</script>`,
    `<rect width="9" height="9" onmouseover="${mark}"/>`,
    `<foreignObject width="9" height="9"><iframe src="javascript:${mark}"></iframe></foreignObject>`,
  ].join("");
}

// A page with the hostile pieces after its drawing and a load handler on its root.
export function withHostileMarkup(svg: string, mark: string): string {
  return svg.replace("<svg ", `<svg xmlns:xlink="http://www.w3.org/1999/xlink" onload="${mark}" `).replace(/<\/svg>$/, hostileMarkup(mark) + "</svg>");
}

export interface Printed {
  // The print flag on the page's root, how many drawings the print rules show, and the printed block.
  on: string | null;
  drawings: number;
  markup: string;
}

// The browser's own print dialog cannot open headless; instead, what the page holds when it is asked
// for is noted, for `printed` to read.
export async function notePrint(page: Page, at: { holder: string; flag: string; drawings: string }): Promise<void> {
  await page.evaluate((at) => {
    delete (window as unknown as { printed?: Printed }).printed;
    window.print = () => {
      const printed: Printed = {
        on: document.documentElement.getAttribute(at.flag),
        drawings: document.querySelectorAll(at.drawings).length,
        markup: document.getElementById(at.holder)!.innerHTML,
      };
      (window as unknown as { printed?: Printed }).printed = printed;
    };
  }, at);
}

export function printed(page: Page): Promise<Printed | undefined> {
  return page.evaluate(() => (window as unknown as { printed?: Printed }).printed);
}

export const COMPANY_PRINT = { holder: "company-print", flag: "data-company-printing", drawings: "#company-print > section.company-print-page > svg" };
export const MONTH_PRINT = { holder: "print-sheet", flag: "data-printing", drawings: "#print-sheet > svg" };

// A shown drawing asks for what it loads by its first frames, and each ask ends at once here (the
// load address is answered with nothing): after two frames and this long with none in flight, the
// page has asked for all it will.
const QUIET_MS = 300;
const SETTLE_LIMIT_MS = 10_000;

export interface Loads {
  // The files asked for from LOAD_ADDRESS so far, each once, in order of name.
  files(): string[];
  // Resolves once the page has drawn what it holds and no request of it was in flight for QUIET_MS.
  settled(): Promise<void>;
  stop(): Promise<void>;
}

// Watches what the page asks for from now on. Each ask of LOAD_ADDRESS is answered with nothing, so
// that it ends at once and no failed load lands among the page's errors.
export async function watchLoads(page: Page): Promise<Loads> {
  const asked = new Set<string>();
  const open = new Set<Request>();
  let lastChange = Date.now();
  const started = (r: Request) => {
    open.add(r);
    lastChange = Date.now();
    if (r.url().startsWith(LOAD_ADDRESS)) asked.add(r.url().slice(LOAD_ADDRESS.length));
  };
  const ended = (r: Request) => {
    open.delete(r);
    lastChange = Date.now();
  };
  const answer = (route: Route) => route.fulfill({ status: 204 });
  const url = `${LOAD_ADDRESS}**`;
  page.on("request", started);
  page.on("requestfinished", ended);
  page.on("requestfailed", ended);
  await page.route(url, answer);
  return {
    files: () => [...asked].sort(),
    async settled() {
      await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
      const limit = Date.now() + SETTLE_LIMIT_MS;
      while (open.size > 0 || Date.now() - lastChange < QUIET_MS) {
        if (Date.now() > limit) throw new Error(`the page never went quiet: ${[...open].map((r) => r.url()).join(", ")}`);
        await new Promise((wait) => setTimeout(wait, 25));
      }
    },
    async stop() {
      page.off("request", started);
      page.off("requestfinished", ended);
      page.off("requestfailed", ended);
      await page.unroute(url, answer);
    },
  };
}

// Puts `svg` into the print block as it is, past the cleaner: what the printout would show without
// it. The block goes with the print's own clean-up.
export async function showUncleaned(page: Page, at: { holder: string }, svg: string): Promise<void> {
  await page.evaluate(([holder, svg]) => document.getElementById(holder)!.insertAdjacentHTML("beforeend", svg), [at.holder, svg] as const);
}

// Drawn as printed, the cleaned pages ask for nothing and run nothing; the same hostile page put in
// past the cleaner asks for every file, so the watch is shown to see a load when there is one.
export async function expectNoLoadsButFromTheUncleaned(page: Page, loads: Loads, at: { holder: string }, hostile: string): Promise<void> {
  await page.emulateMedia({ media: "print" });
  // The page goes back to the screen even when a check fails, so that later tests see what a user sees.
  try {
    await loads.settled();
    expect(await page.evaluate(() => "__pageRan" in window)).toBe(false);
    expect(loads.files()).toEqual([]);
    await showUncleaned(page, at, hostile);
    await loads.settled();
    expect(loads.files()).toEqual(LOADING_FILES);
  } finally {
    await page.emulateMedia({ media: null });
  }
}

// Like `notePrint`, and the page's own clean-up after the print dialog is held back until the test
// says printing ended (`endPrint`), as a printing browser does with afterprint: the clean-up timer is
// the first one set after the dialog was asked for.
export async function holdPrint(page: Page, at: { holder: string; flag: string; drawings: string }): Promise<void> {
  await notePrint(page, at);
  await page.evaluate(() => {
    const noted = window.print;
    window.print = () => {
      noted();
      const timer = window.setTimeout;
      window.setTimeout = (() => {
        window.setTimeout = timer;
        return 0;
      }) as unknown as typeof window.setTimeout;
    };
  });
}

export function endPrint(page: Page): Promise<void> {
  return page.evaluate(() => void window.dispatchEvent(new Event("afterprint")));
}

// The number of sheets of Chromium's print to PDF of the page as it is now, read by pdfinfo.
export async function printedSheets(page: Page): Promise<number> {
  const folder = mkdtempSync(join(tmpdir(), "harvo-e2e-pdf-"));
  try {
    const path = join(folder, "printed.pdf");
    writeFileSync(path, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    return Number(/^Pages:\s+(\d+)$/m.exec(execFileSync("pdfinfo", [path]).toString())![1]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
