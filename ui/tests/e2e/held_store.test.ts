import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { afterEach, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import {
  freshDataDir,
  invokeInPage,
  invokeNative,
  openPage,
  prepareDataDir,
  screenshot,
  startServer,
  type Browser,
  type Server,
} from "./harness";

function sqlite(file: string, sql: string) {
  execFileSync("sqlite3", [file, sql]);
}

// Another program that holds the store for as long as it runs, as a backup or sync tool may.
async function holdStore(file: string): Promise<ChildProcess> {
  const holder = spawn("sqlite3", [file], { stdio: ["pipe", "pipe", "inherit"] });
  const counted = new Promise<string>((resolve, reject) => {
    // The pragma answers first ("exclusive"), then the count, read under the lock.
    createInterface({ input: holder.stdout! }).on("line", (line) => /^\d+$/.test(line) && resolve(line));
    holder.once("exit", (code) => reject(new Error(`sqlite3 ended (${code})`)));
  });
  holder.stdin!.write("PRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT COUNT(*) FROM staff;\n");
  expect(await counted).toBe("5");
  return holder;
}

async function release(holder: ChildProcess) {
  if (holder.exitCode !== null) return;
  const ended = new Promise((r) => holder.once("exit", r));
  holder.stdin!.end();
  await ended;
}

let cleanups: (() => Promise<void> | void)[] = [];

afterEach(async () => {
  for (const c of cleanups.reverse()) await c();
  cleanups = [];
});

describe("a store held by another program at start", () => {
  it("is told as left untouched with what to do, and a restore ends the trouble for the run", async () => {
    const dataDir = await prepareDataDir(freshDataDir());
    const files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
    cleanups.push(() => rmSync(dataDir, { recursive: true, force: true }));
    cleanups.push(() => rmSync(files, { recursive: true, force: true }));
    const store = join(dataDir, "shift.db");
    // The day's copy holds three people; two were added since.
    sqlite(store, "UPDATE store SET name = '居酒屋 まる', setup_step = 9; INSERT INTO staff (name) VALUES ('一'), ('二'), ('三');");
    const copy = join(files, "控え.hrvbk");
    const first = await startServer(dataDir);
    expect(await invokeNative(first, "make_backup", { path: copy })).toEqual({ ok: null });
    await first.stop();
    sqlite(store, "INSERT INTO staff (name) VALUES ('四'), ('五');");

    const holder = await holdStore(store);
    cleanups.push(() => release(holder));
    const server: Server = await startServer(dataDir);
    cleanups.push(() => server.stop());
    expect(await invokeNative(server, "startup_trouble")).toEqual({ ok: "readonly" });

    const browser: Browser = await openPage(server);
    cleanups.push(() => browser.close());
    const page = browser.page;
    expect(await invokeNative(server, "startup_trouble_cause")).toEqual({ ok: "held" });
    const held = T.trouble.causes.held;
    await expect.poll(() => page.getByRole("heading").innerText()).toBe(held.title);
    expect(await page.locator("section p").allInnerTexts()).toEqual([held.text, held.what]);
    expect(await page.getByText(T.trouble.whatToDo).count()).toBe(0);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "trouble-readonly-held-1366x800");

    // The other program lets go; the user restores the copy all the same.
    await release(holder);
    await page.getByRole("button", { name: T.trouble.goSettings }).click();
    await expect.poll(() => page.getByText(T.backup.title).count()).toBe(1);
    const answered = await fetch(new URL("__test/dialog-answers", server.url), {
      method: "POST",
      body: JSON.stringify([copy]),
    });
    expect(answered.ok).toBe(true);
    await page.getByRole("button", { name: T.backup.restoreBtn, exact: true }).click();
    const dialog = page.getByRole("dialog");
    await expect.poll(() => dialog.innerText()).toContain(T.backup.confirmBody("控え.hrvbk", 3, 0));
    await page.evaluate(() => ((window as unknown as { beforeRestore: boolean }).beforeRestore = true));
    await dialog.getByRole("button", { name: T.backup.confirmYes }).click();
    await expect
      .poll(() => page.evaluate(() => (window as unknown as { beforeRestore?: boolean }).beforeRestore ?? false))
      .toBe(false);

    // The page has started over on the restored store, with no trouble screen, on every tab.
    await expect.poll(() => page.getByRole("tab").count()).toBe(5);
    expect(await page.getByText(held.title).count()).toBe(0);
    await page.getByRole("tab", { name: T.nav.staff }).click();
    expect(await page.getByText(held.title).count()).toBe(0);
    expect(await invokeInPage(page, "startup_trouble")).toEqual({ ok: null });
    const staff = (await invokeInPage(page, "list_staff", { includeRetired: false })) as { ok?: { name: string }[] };
    expect(staff.ok?.map((s) => s.name)).toEqual(["一", "二", "三"]);
  });
});
