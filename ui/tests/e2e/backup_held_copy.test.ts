import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import type { Store } from "../../src/frame/records";
import { openBackupsCard, type BackupsCard } from "./backupsCard";
import { holdWithSqlite, screenshot } from "./harness";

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

// The backups card with a copy of ours that another program holds: the check says that another
// program has it open, to close it and try again, never that the file is no copy of ours nor a
// copy to restore from (a copy of it could hold two of its states); once let go, it is offered.
// The check waits for the lock a few seconds at most before it gives up.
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

  it.each([
    { how: "under its write lock", holding: UNDER_WRITE_LOCK, file: "控え.hrvbk", shot: "backup-held-copy-1366x800" },
    { how: "kept to itself in log mode", holding: KEPT_TO_ITSELF, file: "控え-ログ.hrvbk", shot: "" },
  ])("tells the copy as open elsewhere while it is held $how, and offers it once it is let go", async (c) => {
    const copy = join(files, c.file);
    await call("make_backup", { path: copy });
    const letGo = await holdWithSqlite(copy, c.holding);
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
