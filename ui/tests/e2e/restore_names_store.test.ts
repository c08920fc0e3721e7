import { execFileSync } from "node:child_process";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { invokeInPage, invokeNative, openPage, screenshot, startServer, type Server } from "./harness";
import { askRestore, confirmAndStartOver, shopWith, undoAfterEach } from "./restoreFlow";

const later = undoAfterEach();

// Two stores: the first of three people, the second of two with a copy of its own. The second
// store's file is then replaced by something that can never be a store, so that every start
// opens the first store instead and says so.
async function secondStoreUnusable() {
  const { dataDir, files } = await shopWith(later);
  const copy = join(files, "二号店.hrvbk");
  const setUp = await startServer(dataDir);
  try {
    const created = await invokeNative(setUp, "create_store_profile", { name: "二号店" });
    expect(created.err).toBeUndefined();
    expect(await invokeNative(setUp, "switch_store_profile", { id: created.ok })).toEqual({ ok: null });
    for (const name of ["四", "五"]) {
      const saved = await invokeNative(setUp, "save_staff", {
        input: { id: null, name, employment: "part_time", status: "active", availableWeekdays: 127, fixedWeekdays: 0, roleIds: [] },
      });
      expect(saved.err).toBeUndefined();
    }
    expect(await invokeNative(setUp, "make_backup", { path: copy })).toEqual({ ok: null });
  } finally {
    await setUp.stop();
  }
  const second = join(dataDir, "stores", "2");
  for (const name of ["shift.db", "shift.db-wal", "shift.db-shm"]) rmSync(join(second, name), { force: true });
  mkdirSync(join(second, "shift.db"));
  return { dataDir, copy };
}

describe("a restore while the selected store could not be opened", () => {
  it("names in its confirmation the open store, which it then replaces", async () => {
    const { dataDir, copy } = await secondStoreUnusable();
    const server: Server = await startServer(dataDir);
    later(() => server.stop());
    expect(await invokeNative(server, "startup_trouble")).toEqual({ ok: "store_unavailable" });
    const browser = await openPage(server);
    later(() => browser.close());
    const page = browser.page;

    await expect.poll(() => page.getByRole("heading").innerText()).toBe(T.trouble.storeTitle);
    await page.getByRole("button", { name: T.trouble.storeContinue }).click();
    const open = page.locator("[data-store-switcher] [aria-pressed=true]");
    await expect.poll(() => open.innerText()).toBe("居酒屋 まる");

    await page.getByRole("tab", { name: T.nav.settings }).click();
    const dialog = await askRestore(server, page, copy);
    await expect.poll(() => dialog.innerText()).toContain(T.backup.confirmBody("二号店.hrvbk", 2, 0));
    expect(await dialog.getByText(T.backup.confirmStore("居酒屋 まる"), { exact: true }).count()).toBe(1);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "restore-confirm-names-store-1366x800");

    // The store named is the one replaced: the first store now holds the second store's people.
    await confirmAndStartOver(page, dialog);
    const profiles = (await invokeInPage(page, "list_store_profiles")) as { ok?: { activeId: number } };
    expect(profiles.ok?.activeId).toBe(1);
    const staff = (await invokeInPage(page, "list_staff", { includeRetired: false })) as { ok?: { name: string }[] };
    expect(staff.ok?.map((s) => s.name)).toEqual(["四", "五"]);
    expect(execFileSync("sqlite3", [join(dataDir, "shift.db"), "SELECT COUNT(*) FROM staff;"]).toString().trim()).toBe("2");
  });
});
