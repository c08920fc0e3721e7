import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import type { Store } from "../../src/frame/records";
import { invokeInPage, openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// What the native core answers for a chosen copy that another program holds.
const HELD = "そのファイルは、いま別のソフトで開かれています。閉じてから、もう一度お試しください。";

// How another program holds a store file until it is let go: under its write lock in a transaction,
// or in log mode kept to itself (SQLite's exclusive locking mode, which leaves no index of the log
// beside the file).
const UNDER_WRITE_LOCK = ["c.execute('PRAGMA journal_mode = DELETE')", "c.execute('BEGIN EXCLUSIVE')"];
const KEPT_TO_ITSELF = [
  "c.execute('PRAGMA locking_mode = EXCLUSIVE')",
  "c.execute('PRAGMA journal_mode = WAL')",
  "c.execute('BEGIN IMMEDIATE')",
  "c.execute('COMMIT')",
];

async function hold(path: string, how: string[]): Promise<() => Promise<void>> {
  const script = [
    "import sqlite3, sys",
    "c = sqlite3.connect(sys.argv[1], isolation_level=None)",
    ...how,
    "print('held', flush=True)",
    "sys.stdin.read()",
  ].join("\n");
  const holder = spawn("python3", ["-c", script, path], { stdio: ["pipe", "pipe", "inherit"] });
  const ended = new Promise((resolve) => holder.once("exit", resolve));
  await new Promise<void>((resolve, reject) => {
    createInterface({ input: holder.stdout! }).once("line", (line) =>
      line === "held" ? resolve() : reject(new Error(line)),
    );
    holder.once("exit", (code) => reject(new Error(`the holder ended (${code})`)));
  });
  return async () => {
    holder.stdin!.end();
    await ended;
  };
}

// The backups card with a copy of ours that another program holds: the check says that another
// program has it open, to close it and try again, never that the file is no copy of ours nor a
// copy to restore from (a copy of it could hold two of its states); once let go, it is offered.
// The check waits for the lock a few seconds at most before it gives up.
describe("a copy held by another program", () => {
  let server: Server;
  let browser: Browser;
  let files: string;
  const page = () => browser.page;
  const button = (name: string) => page().getByRole("button", { name, exact: true });

  async function call(name: string, args: unknown = {}): Promise<unknown> {
    const answer = await invokeInPage(page(), name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok;
  }

  async function choose(path: string) {
    const reply = await fetch(new URL("__test/dialog-answers", server.url), { method: "POST", body: JSON.stringify([path]) });
    expect(reply.ok).toBe(true);
    await button(T.backup.restoreBtn).click();
  }

  beforeAll(async () => {
    files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
    server = await startServer();
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
    await page().goto(server.url);
    const store = (await call("get_store")) as Store;
    await call("save_store", { store: { ...store, name: "居酒屋 まる" } });
    await call("set_setup_step", { step: 9 });
    await page().reload();
    await page().getByRole("tab", { name: T.nav.settings }).click();
    await page().getByText(T.backup.title).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  it.each([
    { how: "under its write lock", holding: UNDER_WRITE_LOCK, file: "控え.hrvbk", shot: "backup-held-copy-1366x800" },
    { how: "kept to itself in log mode", holding: KEPT_TO_ITSELF, file: "控え-ログ.hrvbk", shot: "" },
  ])("tells the copy as open elsewhere while it is held $how, and offers it once it is let go", async (c) => {
    const copy = join(files, c.file);
    await call("make_backup", { path: copy });
    const letGo = await hold(copy, c.holding);
    try {
      await choose(copy);
      const alert = page().getByRole("alert");
      await expect.poll(() => alert.innerText()).toBe(HELD);
      expect(await page().getByText(T.backup.notOurs).count()).toBe(0);
      expect(await page().getByRole("dialog").count()).toBe(0);
      if (c.shot) await screenshot(page(), c.shot);
    } finally {
      await letGo();
    }

    await choose(copy);
    const dialog = page().getByRole("dialog");
    await expect.poll(() => dialog.innerText()).toContain(T.backup.confirmBody(c.file, 0, 0));
    await dialog.getByRole("button", { name: T.backup.confirmNo }).click();
    expect((await call("get_store")) as Store).toMatchObject({ name: "居酒屋 まる" });
  });
});
