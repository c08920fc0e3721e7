import { execFileSync } from "node:child_process";
import {
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  renameSync,
  rmSync,
  symlinkSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { dateText, defaultMonth } from "../../src/frame/time";
import { failingDiskEnv, failingReads } from "./failingDisk";
import { invokeInPage, invokeNative, openPage, screenshot, startServer, type Page } from "./harness";
import { shopWith, sqlite, undoAfterEach } from "./restoreFlow";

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

// The trouble screen says `words` and offers its two ways on; pictured as `name`.
async function troubleSays(page: Page, words: { title: string; text: string; what: string }, name: string) {
  expect(await troubleShown(page)).toEqual([words.title, words.text, words.what]);
  expect(await page.getByRole("button").allInnerTexts()).toEqual([T.trouble.goSettings, T.trouble.startFresh]);
  await page.evaluate(() => document.fonts.ready);
  await screenshot(page, name);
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

// What the core answers for a change while the store's disk takes no writes.
const NOT_WRITABLE =
  "店のデータを置いている場所が書き込めない場所のため、変更は保存できません。書き込めるディスクやフォルダーにしてから、このソフトを閉じて、もう一度開いてください。";

// The data folder made read-only for everyone, as a write-protected stick or a share mounted
// read-only is; undone after the test.
function mountReadOnly(dir: string) {
  execFileSync("mount", ["--bind", dir, dir]);
  later(() => {
    execFileSync("umount", ["-l", dir]);
  });
  execFileSync("mount", ["-o", "remount,bind,ro", dir]);
}

// Every name in the folder with its bytes.
const filesIn = (dir: string) =>
  Object.fromEntries(
    readdirSync(dir, { withFileTypes: true }).map((e) => [e.name, e.isFile() ? readFileSync(join(dir, e.name)).toString("base64") : "folder"]),
  );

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
    await troubleSays(page, T.trouble.causes.unreachable, "trouble-unreachable-1366x800");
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

  it("shows a store on a disk that takes no writes as it is: its shifts on screen, every change refused in its words", async () => {
    const { dataDir } = await shopWith(later, people);
    // 一 works the 1st and the 2nd of the month the page opens on, 二 the 1st, all the shop's
    // first shift pattern.
    const { year, month } = defaultMonth;
    const worked = [
      [1, 1],
      [1, 2],
      [2, 1],
    ];
    const rows = worked.map(([staff, day]) => `(${staff}, '${dateText(year, month, day)}', 'pattern', (SELECT MIN(id) FROM shift_pattern))`);
    sqlite(join(dataDir, "shift.db"), `UPDATE store SET open_weekdays = 127; INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES ${rows.join(", ")};`);
    const mark = execFileSync("sqlite3", [join(dataDir, "shift.db"), "SELECT substr(name, 1, 1) FROM shift_pattern ORDER BY id LIMIT 1;"]).toString().trim();
    const before = filesIn(dataDir);
    mountReadOnly(dataDir);

    const { page, stop } = await start(dataDir);
    await troubleSays(page, T.trouble.shown.not_writable, "trouble-read-only-store-1366x800");

    // The month's table shows what is stored, and every view read what it asked for.
    await page.getByRole("button", { name: T.trouble.startFresh }).click();
    const cell = (staff: number, day: number) => page.locator(`[data-cell="${staff}#${day - 1}"]`);
    await cell(1, 1).waitFor();
    const shown = [cell(1, 1), cell(1, 2), cell(2, 1), cell(2, 2)].map((c) => c.innerText());
    expect(await Promise.all(shown)).toEqual([mark, mark, mark, ""]);
    expect(await page.getByRole("alert").allInnerTexts()).toEqual([]);

    // A change is refused with why, and the cell still shows what is stored.
    await cell(2, 2).click();
    const popover = page.locator("[data-screen=cell-popover]");
    await popover.getByRole("button", { name: T.popover.makeRest }).click();
    await expect.poll(() => popover.getByRole("alert").innerText()).toBe(T.change.notSaved + "\n" + NOT_WRITABLE);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "read-only-store-change-refused-1366x800");
    expect(await cell(2, 2).innerText()).toBe("");
    const stored = (await invokeInPage(page, "list_assignments", { year, month })) as { ok: unknown[] };
    expect(stored.ok).toHaveLength(worked.length);

    await stop();
    expect(filesIn(dataDir)).toEqual(before);
  });
});

describe("a switch between a store that can be written and one that can only be read", () => {
  it("shows the read-only second store as it is, then the first store again, each told in its own words", async () => {
    const { dataDir } = await shopWith(later, people);
    const setUp = await startServer(dataDir);
    expect(await invokeNative(setUp, "create_store_profile", { name: "二号店" })).toEqual({ ok: 2 });
    await setUp.stop();
    const second = join(dataDir, "stores", "2");
    sqlite(join(second, "shift.db"), "UPDATE store SET setup_step = 9; INSERT INTO staff (name) VALUES ('五'), ('六');");
    const before = filesIn(second);
    mountReadOnly(second);

    const { page, stop } = await start(dataDir);
    const stores = page.getByRole("list", { name: "店舗" });
    // The people of the store on screen are counted on their tab; the switcher works from the
    // shift table's.
    const staffShown = async (count: number) => {
      await page.getByRole("tab", { name: T.nav.staff }).click();
      await expect.poll(() => page.locator("[data-screen=staff] tbody tr").count()).toBe(count);
      await page.getByRole("tab", { name: T.nav.shift }).click();
    };
    await staffShown(people.length);

    await stores.getByRole("button", { name: "二号店" }).click();
    await troubleSays(page, T.trouble.shown.not_writable, "switched-to-read-only-store-1366x800");
    await page.getByRole("button", { name: T.trouble.startFresh }).click();
    await staffShown(2);
    expect(await stores.getByRole("button", { name: "二号店" }).getAttribute("aria-pressed")).toBe("true");

    await stores.getByRole("button", { name: "居酒屋 まる" }).click();
    await expect.poll(() => stores.getByRole("button", { name: "居酒屋 まる" }).getAttribute("aria-pressed")).toBe("true");
    await staffShown(people.length);
    expect(await page.locator("section h1").count()).toBe(0);
    expect(await page.getByRole("alert").allInnerTexts()).toEqual([]);

    await stop();
    expect(filesIn(second)).toEqual(before);
  });
});
