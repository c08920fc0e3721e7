import { renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { openBackupsCard, type BackupsCard } from "./backupsCard";

// The automatic copies are listed from the store's backup folder. A folder that is there but cannot
// be read may hold every copy: the card tells the failure with a retry, never "no copies yet", and
// the retry lists them once the folder reads again.
describe("the copies list of a folder that cannot be read", () => {
  let card: BackupsCard;
  const page = () => card.browser.page;

  beforeAll(async () => {
    card = await openBackupsCard();
  });

  afterAll(async () => {
    await card?.close();
  });

  it("is told failed, never as no copies, and the retry lists the copies", async () => {
    const folder = join(card.server.dataDir, "backup");
    const aside = join(card.server.dataDir, "backup-aside");
    renameSync(folder, aside);
    writeFileSync(folder, "a file where the folder of copies belongs");
    await page().reload();
    await page().getByRole("tab", { name: T.nav.settings }).click();
    const retry = page().getByRole("button", { name: T.loadFailed.retry });
    await retry.waitFor();
    expect(await page().getByText(T.backup.autoEmpty).count()).toBe(0);

    rmSync(folder);
    renameSync(aside, folder);
    const copies = ((await card.call("list_auto_backups")) as unknown[]).length;
    expect(copies).toBeGreaterThan(0);
    await retry.click();
    // Each copy is drawn as a row with its own restore button.
    const rows = page().getByRole("button", { name: T.backup.autoRestore, exact: true });
    await expect.poll(() => rows.count()).toBe(copies);
    expect(await page().getByText(T.loadFailed.retry).count()).toBe(0);
    expect(await page().getByText(T.backup.autoEmpty).count()).toBe(0);
  });
});
