import type { Locator } from "playwright-core";
import { expect } from "vitest";
import type { Page } from "./harness";

export interface WindowFit {
  // The screen's main buttons: each must lie wholly inside the window.
  buttons: Locator[];
  // Texts the user must read whole: none may be wider than the box that holds it.
  texts: Locator[];
  // Boxes made to scroll sideways (the days of a month); every other box must hold its content.
  scrollers?: Locator[];
}

// The window's content is laid out inside a frame that cuts what spills over, so a page that has
// grown too wide does not scroll: it loses its right edge. A spill therefore shows as a box whose
// content is wider than the box itself, wherever that box is.
export async function expectFitsWindow(page: Page, fit: WindowFit): Promise<void> {
  await page.evaluate(() => document.fonts.ready);
  const scrollers = await Promise.all((fit.scrollers ?? []).map((s) => s.elementHandle()));
  const spills = await page.evaluate((allowed) => {
    const found: string[] = [];
    const page = document.scrollingElement!;
    if (page.scrollWidth > page.clientWidth) found.push(`page ${page.scrollWidth} > ${page.clientWidth}`);
    for (const el of Array.from(document.body.querySelectorAll<HTMLElement>("*"))) {
      if (allowed.includes(el) || getComputedStyle(el).overflowX === "visible") continue;
      if (el.scrollWidth > el.clientWidth) {
        found.push(`${el.tagName} "${el.innerText.slice(0, 40)}" ${el.scrollWidth} > ${el.clientWidth}`);
      }
    }
    return found;
  }, scrollers);
  expect(spills, "boxes whose content spills sideways").toEqual([]);

  const { width, height } = page.viewportSize()!;
  for (const button of fit.buttons) {
    const name = await button.innerText();
    const box = await button.boundingBox();
    expect(box, name).not.toBeNull();
    expect(Math.min(box!.x, box!.y), name).toBeGreaterThanOrEqual(0);
    expect(box!.x + box!.width, name).toBeLessThanOrEqual(width);
    expect(box!.y + box!.height, name).toBeLessThanOrEqual(height);
  }

  for (const text of fit.texts) {
    // An inline element has no box of its own to measure: the nearest block around it holds it.
    const held = await text.evaluate((el) => {
      let box: HTMLElement = el as HTMLElement;
      while (getComputedStyle(box).display === "inline" && box.parentElement) box = box.parentElement;
      return { text: (el as HTMLElement).innerText, visible: box.clientWidth > 0, scroll: box.scrollWidth, client: box.clientWidth };
    });
    expect(held.visible, held.text).toBe(true);
    expect(held.scroll, held.text).toBeLessThanOrEqual(held.client);
  }
}

// The shift screen's boxes that scroll sideways by design: the month's days and the legend.
export function shiftScreenScrollers(page: Page): Locator[] {
  return [page.locator("[data-screen=shift-grid] table").locator(".."), page.locator("footer > div").first()];
}
