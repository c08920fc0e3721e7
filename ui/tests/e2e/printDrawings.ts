import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Route } from "playwright-core";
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

// Where the hostile pieces would load from: nothing listens there, but the window asking is enough.
const LOAD_ADDRESS = "http://127.0.0.1:9/harvo-loaded/";

// What a name could become if it ever reached a page as markup; each piece runs `mark` when it runs,
// or loads from LOAD_ADDRESS when it is shown.
export function hostileMarkup(mark: string): string {
  return [
    `<style>@import url("${LOAD_ADDRESS}sheet.css"); text { fill: url(${LOAD_ADDRESS}paint.svg#a) }</style>`,
    `<image href="${LOAD_ADDRESS}picture.png" width="9" height="9"/>`,
    `<rect width="9" height="9" fill="url(${LOAD_ADDRESS}fill.svg#a)"/>`,
    `<rect width="9" height="9" mask="image-set('${LOAD_ADDRESS}mask.png' 1x)"/>`,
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

// Every address the page asks for from LOAD_ADDRESS, from now on.
export function watchLoads(page: Page): string[] {
  const asked: string[] = [];
  page.on("request", (r) => {
    if (r.url().startsWith(LOAD_ADDRESS)) asked.push(r.url());
  });
  return asked;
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
