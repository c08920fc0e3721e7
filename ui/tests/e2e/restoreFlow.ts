import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator } from "playwright-core";
import { afterEach, expect } from "vitest";
import { T } from "../../src/dictionary";
import { freshDataDir, prepareDataDir, type Page, type Server } from "./harness";

// Runs SQL on a file with the sqlite3 program; answers what it printed.
export function sqlite(file: string, sql: string): string {
  return execFileSync("sqlite3", [file, sql], { encoding: "utf8" });
}

export type Later = (undo: () => Promise<void> | void) => void;

// What a test made, undone after it, last first. Call once at the top of a test file.
export function undoAfterEach(): Later {
  let undo: (() => Promise<void> | void)[] = [];
  afterEach(async () => {
    for (const u of undo.reverse()) await u();
    undo = [];
  });
  return (u) => undo.push(u);
}

// A data folder whose store "居酒屋 まる" has finished its setup and has `people` (three unless
// told), and a folder for the copies a test makes; both go after the test.
export async function shopWith(later: Later, people = ["一", "二", "三"]) {
  const dataDir = await prepareDataDir(freshDataDir());
  const files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
  later(() => rmSync(dataDir, { recursive: true, force: true }));
  later(() => rmSync(files, { recursive: true, force: true }));
  const names = people.map((n) => `('${n}')`).join(", ");
  sqlite(join(dataDir, "shift.db"), `UPDATE store SET name = '居酒屋 まる', setup_step = 9; INSERT INTO staff (name) VALUES ${names};`);
  return { dataDir, files };
}

// Presses the settings' restore button with the test server set to answer the open dialog with
// the file; answers the question that then shows.
export async function askRestore(server: Server, page: Page, path: string): Promise<Locator> {
  await expect.poll(() => page.getByText(T.backup.title).count()).toBe(1);
  const answered = await fetch(new URL("__test/dialog-answers", server.url), {
    method: "POST",
    body: JSON.stringify([path]),
  });
  expect(answered.ok).toBe(true);
  await page.getByRole("button", { name: T.backup.restoreBtn, exact: true }).click();
  return page.getByRole("dialog");
}

// Answers the question with yes; resolves once the page has started over.
export async function confirmAndStartOver(page: Page, dialog: Locator) {
  await page.evaluate(() => ((window as unknown as { beforeRestore: boolean }).beforeRestore = true));
  await dialog.getByRole("button", { name: T.backup.confirmYes }).click();
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { beforeRestore?: boolean }).beforeRestore ?? false), {
      timeout: 20_000,
    })
    .toBe(false);
}
