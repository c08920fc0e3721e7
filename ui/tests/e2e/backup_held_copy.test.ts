import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import type { Store } from "../../src/frame/records";
import { holdWithPython, invokeInPage, openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// What the native core answers for a chosen copy that another program holds.
const HELD = "そのファイルは、いま別のソフトで開かれています。閉じてから、もう一度お試しください。";

// Another program that holds a store file under its write lock until it is let go.
function holdUnderWriteLock(path: string): Promise<() => Promise<void>> {
  const script = [
    "import sqlite3, sys",
    "c = sqlite3.connect(sys.argv[1], isolation_level=None)",
    "c.execute('PRAGMA journal_mode = DELETE')",
    "c.execute('BEGIN EXCLUSIVE')",
    "print('held', flush=True)",
    "sys.stdin.read()",
  ];
  return holdWithPython(script, [path]);
}

// The backups card with a copy of ours that another program holds: the check says that another
// program has it open, to close it and try again, never that the file is no copy of ours; once let
// go, it is offered. The check waits for the lock a few seconds at most before it gives up.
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

  it("tells the copy as open elsewhere while it is held, and offers it once it is let go", async () => {
    const copy = join(files, "控え.hrvbk");
    await call("make_backup", { path: copy });
    const letGo = await holdUnderWriteLock(copy);
    try {
      await choose(copy);
      const alert = page().getByRole("alert");
      await expect.poll(() => alert.innerText()).toBe(HELD);
      expect(await page().getByText(T.backup.notOurs).count()).toBe(0);
      expect(await page().getByRole("dialog").count()).toBe(0);
      await screenshot(page(), "backup-held-copy-1366x800");
    } finally {
      await letGo();
    }

    await choose(copy);
    const dialog = page().getByRole("dialog");
    await expect.poll(() => dialog.innerText()).toContain(T.backup.confirmBody("控え.hrvbk", 0, 0));
    await dialog.getByRole("button", { name: T.backup.confirmNo }).click();
    expect((await call("get_store")) as Store).toMatchObject({ name: "居酒屋 まる" });
  });
});
