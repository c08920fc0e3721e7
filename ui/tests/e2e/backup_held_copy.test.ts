import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import type { Store } from "../../src/frame/records";
import { openBackupsCard, type BackupsCard } from "./backupsCard";
import { holdWithPython, screenshot } from "./harness";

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
  let card: BackupsCard;
  let files: string;
  const page = () => card.browser.page;
  const call = (name: string, args: unknown = {}) => card.call(name, args);
  const choose = (path: string) => card.choose(path);

  beforeAll(async () => {
    files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
    card = await openBackupsCard();
  });

  afterAll(async () => {
    await card?.close();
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
