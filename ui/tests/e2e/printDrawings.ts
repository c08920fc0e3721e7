import type { Locator, Route } from "playwright-core";
import type { Page } from "./harness";

// The company print pages as the core sent them, and as the window shows and prints them.

export interface SentPages {
  // The pages as the core made them, and as they reached the page after `change`.
  original: string[];
  pages: string[];
  stop(): Promise<void>;
}

// Passes the core's replies to company_print on to the page, each page changed by `change`, and keeps both.
export async function keepPrintPages(page: Page, change: (svg: string) => string = (svg) => svg): Promise<SentPages> {
  const url = "**/invoke/company_print";
  const handler = async (route: Route) => {
    const response = await route.fetch();
    const answer = (await response.json()) as { ok?: string[] };
    if (answer.ok === undefined) return route.fulfill({ response });
    sent.original = answer.ok;
    sent.pages = answer.ok.map(change);
    await route.fulfill({ response, json: { ok: sent.pages } });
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
