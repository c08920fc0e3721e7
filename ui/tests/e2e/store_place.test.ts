import {
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readlinkSync,
  renameSync,
  rmSync,
  symlinkSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { failingDiskEnv, failingReads } from "./failingDisk";
import { openPage, screenshot, startServer, type Page } from "./harness";
import { shopWith, undoAfterEach } from "./restoreFlow";

const people = ["一", "二", "三", "四"];
const later = undoAfterEach();

async function start(dataDir: string, env: Record<string, string> = {}) {
  const server = await startServer(dataDir, env);
  const browser = await openPage(server);
  let stopped: Promise<void> | undefined;
  const stop = () =>
    (stopped ??= (async () => {
      await browser.close();
      await server.stop();
    })());
  later(stop);
  return { server, page: browser.page, stop };
}

// The trouble screen as the user reads it: the heading, then each paragraph.
async function troubleShown(page: Page) {
  await expect.poll(() => page.locator("section h1").count()).toBe(1);
  return [await page.locator("section h1").innerText(), ...(await page.locator("section p").allInnerTexts())];
}

const setAside = (dataDir: string) => readdirSync(dataDir).filter((name) => name.startsWith("shift-"));

// Opened again once the trouble has passed: the shop and its people, on every tab.
async function opensAsItWas(dataDir: string) {
  const { page } = await start(dataDir);
  await expect.poll(() => page.getByRole("tab").count()).toBe(5);
  await page.getByRole("tab", { name: T.nav.staff }).click();
  const staff = page.locator("[data-screen=staff]");
  await expect.poll(() => staff.locator("tbody tr").count()).toBe(people.length);
  expect(await staff.innerText()).toContain(T.staff.count(people.length));
}

describe("where the store lies at start", () => {
  it("tells a store on a disk not mounted as a place to connect, and moves nothing", async () => {
    const { dataDir } = await shopWith(later, people);
    const elsewhere = mkdtempSync(join(tmpdir(), "harvo-e2e-disk-"));
    later(() => rmSync(elsewhere, { recursive: true, force: true }));
    // The store lies on another disk, which is not mounted at this start.
    mkdirSync(join(elsewhere, "unplugged"));
    for (const name of ["shift.db", "shift.db-wal", "shift.db-shm"]) {
      if (existsSync(join(dataDir, name))) renameSync(join(dataDir, name), join(elsewhere, "unplugged", name));
    }
    const linked = join(elsewhere, "disk", "shift.db");
    symlinkSync(linked, join(dataDir, "shift.db"));

    const { page, stop } = await start(dataDir);
    const words = T.trouble.causes.unreachable;
    expect(await troubleShown(page)).toEqual([words.title, words.text, words.what]);
    expect(await page.getByRole("button").allInnerTexts()).toEqual([T.trouble.goSettings, T.trouble.startFresh]);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "trouble-unreachable-1366x800");
    await stop();
    expect(lstatSync(join(dataDir, "shift.db")).isSymbolicLink()).toBe(true);
    expect(readlinkSync(join(dataDir, "shift.db"))).toBe(linked);
    expect(setAside(dataDir)).toEqual([]);

    // The disk is mounted again, and the program opened again.
    renameSync(join(elsewhere, "unplugged"), join(elsewhere, "disk"));
    await opensAsItWas(dataDir);
  });

  it("tells reads of the store that the disk fails as the disk, and moves nothing", async () => {
    expect(existsSync(failingReads)).toBe(true);
    const { dataDir } = await shopWith(later, people);
    const { page, stop } = await start(dataDir, failingDiskEnv(dataDir, { atLoad: true }));
    const words = T.trouble.causes.disk;
    expect(await troubleShown(page)).toEqual([words.title, words.text, words.what]);
    await stop();
    expect(setAside(dataDir)).toEqual([]);

    await opensAsItWas(dataDir);
  });
});
