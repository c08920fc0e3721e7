import type { Locator } from "playwright-core";
import { expect } from "vitest";
import type { Page } from "./harness";

// What the page beneath a dialog shows: its words, what its fields hold, which tab and which store
// are chosen. A press that reached the page beneath would change one of them.
function pageBeneath(page: Page) {
  return page.evaluate(() => ({
    text: document.body.innerText,
    values: [...document.querySelectorAll("input")].map((i) => (i.type === "checkbox" || i.type === "radio" ? String(i.checked) : i.value)),
    chosen: [...document.querySelectorAll("[aria-selected=true], [aria-pressed=true]")].map((e) => e.textContent),
  }));
}

// Where the focus is: in the top dialog open, nowhere (the window's own), or on something beneath.
const focusIs = (page: Page) =>
  page.evaluate(() => {
    const now = document.activeElement;
    if (now === null || now === document.body) return "nowhere";
    const dialogs = [...document.querySelectorAll("dialog[open]")];
    return dialogs.at(-1)?.contains(now) ? "in the dialog" : "beneath: " + now.outerHTML.slice(0, 120);
  });

// Under a dialog that the platform shows as modal, a click on `beneath` (at its middle, as a
// person's pointer, with no wait of the driver's), Tab pressed again and again and a key typed reach
// nothing beneath it: the focus stays in the dialog, and the page beneath is as it was.
export async function takesNothingBeneath(page: Page, dialog: Locator, beneath: Locator) {
  expect(await dialog.evaluate((d) => d.matches(":modal"))).toBe(true);
  const before = await pageBeneath(page);
  const box = (await beneath.boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  expect(await focusIs(page)).not.toMatch(/^beneath/);
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press("Tab");
    expect(await focusIs(page)).not.toMatch(/^beneath/);
  }
  await page.keyboard.type("9");
  expect(await pageBeneath(page)).toEqual(before);
  expect(await dialog.count()).toBe(1);
}
