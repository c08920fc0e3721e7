import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type Store } from "../../src/frame/records";
import { invokeInPage, openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// What the native core answers for the store the program has open, chosen as a saved copy.
const OPEN_STORE =
  "選んだファイルは、いま使っている店のデータそのものです。前に保存したデータのファイルを選んでください。";

// Another program that opens the store, reads it and closes it again (a backup or sync tool, a
// viewer), with the machine's own SQLite: finding no other program holding the store, it would
// fold the log into the file and remove it.
function otherProgramReads(file: string, sql: string): string {
  return execFileSync("sqlite3", ["-cmd", ".timeout 5000", file, sql]).toString().trim();
}

// The user picks the program's own store in the "check a copy" dialog: the page says that it is
// the store in use, offers no restore, and the store keeps its hold, so that a person saved
// afterwards is what another program reads there.
describe("the store itself chosen as a copy", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  const button = (name: string) => page().getByRole("button", { name, exact: true });

  async function call(name: string, args: unknown = {}): Promise<unknown> {
    const answer = await invokeInPage(page(), name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok;
  }

  beforeAll(async () => {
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
  });

  it("is told as the store in use, and every later save stays where other programs read it", async () => {
    const store = join(server.dataDir, "shift.db");
    await call("save_staff", { input: { ...emptyStaffInput, name: "今の人" } });
    expect(existsSync(`${store}-wal`)).toBe(true);

    const answered = await fetch(new URL("__test/dialog-answers", server.url), {
      method: "POST",
      body: JSON.stringify([store]),
    });
    expect(answered.ok).toBe(true);
    await button(T.backup.restoreBtn).click();
    const alert = page().getByRole("alert");
    await expect.poll(() => alert.innerText()).toBe(OPEN_STORE);
    expect(await page().getByRole("dialog").count()).toBe(0);
    await screenshot(page(), "backup-check-open-store-1366x800");

    expect(otherProgramReads(store, "SELECT COUNT(*) FROM staff WHERE name = '今の人'")).toBe("1");
    expect(existsSync(`${store}-wal`)).toBe(true);
    await call("save_staff", { input: { ...emptyStaffInput, name: "後の人" } });
    expect(otherProgramReads(store, "SELECT COUNT(*) FROM staff WHERE name = '後の人'")).toBe("1");
  });
});
