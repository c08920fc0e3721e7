import { existsSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput } from "../../src/frame/records";
import { failingDiskEnv, failingReads, switchDisk } from "./failingDisk";
import { invokeNative, openPage, prepareDataDir, startServer, type Browser, type Server } from "./harness";

const storePlaceUnreadable =
  "店のデータを置いている場所から読み込めません。パソコンを再起動してから、もう一度お試しください。直らないときは、窓口へご連絡ください。";

// The store's disk fails to read while the program runs, once the page's first commands have been
// answered from what SQLite keeps in memory: the staff list cannot be loaded. The page tells the
// disk's failure and offers to read again, never an empty shop with its first step of adding
// someone; once the disk answers, reading again shows the shop's people.
describe("a store whose disk fails to read", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;

  beforeAll(async () => {
    const dataDir = await prepareDataDir();
    const setUp = await startServer(dataDir);
    await invokeNative(setUp, "set_setup_step", { step: 9 });
    for (const name of ["佐藤 花子", "鈴木 一郎"]) await invokeNative(setUp, "save_staff", { input: { ...emptyStaffInput, name } });
    await setUp.stop();
    server = await startServer(dataDir, failingDiskEnv(dataDir));
    switchDisk(server);
    browser = await openPage(server);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("shows the failure of the staff list, not a shop without people", async () => {
    expect(existsSync(failingReads)).toBe(true);
    await page().getByRole("tab", { name: T.nav.staff }).click();
    const screen = page().locator("[data-screen=staff]");
    await expect.poll(() => screen.locator("[data-load-failed]").count()).toBe(1);
    const shown = await page().locator("body").innerText();
    expect(shown).toContain(storePlaceUnreadable);
    expect(shown).toContain(T.loadFailed.title);
    expect(shown).not.toContain("そのファイルは、このソフトのデータではないようです。");
    const onStaff = await screen.innerText();
    expect(onStaff).not.toContain(T.staff.count(0));
    expect(onStaff).not.toContain(T.staff.emptyTitle);
    expect(await screen.getByRole("button", { name: T.staff.add }).count()).toBe(0);

    switchDisk(server);
    await screen.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => screen.locator("tbody tr").count()).toBe(2);
    expect(await screen.innerText()).toContain(T.staff.title + "\u3000" + T.staff.count(2));
  });
});
