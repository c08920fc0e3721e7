import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emptyStaffInput } from "../../src/frame/records";
import { openBackupsCard, type BackupsCard } from "./backupsCard";
import { screenshot } from "./harness";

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
  let card: BackupsCard;
  const page = () => card.browser.page;
  const call = (name: string, args: unknown = {}) => card.call(name, args);

  beforeAll(async () => {
    card = await openBackupsCard();
  });

  afterAll(async () => {
    await card?.close();
  });

  it("is told as the store in use, and every later save stays where other programs read it", async () => {
    const store = join(card.server.dataDir, "shift.db");
    await call("save_staff", { input: { ...emptyStaffInput, name: "今の人" } });
    expect(existsSync(`${store}-wal`)).toBe(true);

    await card.choose(store);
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
