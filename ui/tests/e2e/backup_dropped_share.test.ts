import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { openBackupsCard, type BackupsCard } from "./backupsCard";
import { screenshot } from "./harness";

// What the native core answers for a chosen copy whose place cannot be reached now.
const UNREACHABLE =
  "選んだファイルを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。" +
  "その場所をつないでから、もう一度お試しください。";

// A folder shown from elsewhere as a network share is (bindfs, run in the foreground), whose
// connection drops for real once its process is killed: the mount stays and answers nothing.
class Share {
  private process: ChildProcess | null = null;
  constructor(
    private readonly backing: string,
    readonly folder: string,
  ) {}

  async connect(): Promise<boolean> {
    const child = spawn("bindfs", ["-f", this.backing, this.folder], { stdio: "ignore" });
    const failed = new Promise<boolean>((resolve) => {
      child.once("error", () => resolve(false));
      child.once("exit", () => resolve(false));
    });
    this.process = child;
    for (let tries = 0; tries < 200; tries++) {
      const mounted = statSync(this.folder).dev !== statSync(join(this.folder, "..")).dev;
      if (mounted) return true;
      if (await Promise.race([failed, new Promise<null>((r) => setTimeout(() => r(null), 25))]) === false) return false;
    }
    return false;
  }

  drop(): void {
    this.process?.kill("SIGKILL");
    this.process = null;
  }

  async reconnect(): Promise<boolean> {
    this.drop();
    execFileSync("umount", ["-l", this.folder]);
    return this.connect();
  }

  close(): void {
    this.drop();
    try {
      execFileSync("umount", ["-l", this.folder]);
    } catch {
      // never mounted, or gone already
    }
  }
}

// A copy of ours on a share whose connection dropped: the check says that its place cannot be
// reached now, never that it is no copy of ours (which would have the user throw a good copy
// away), and offers no restore; once the share is back, the same copy is offered.
describe("a copy on a network share whose connection dropped", () => {
  let card: BackupsCard;
  let files: string;
  let share: Share;
  let mounted = false;
  const page = () => card.browser.page;

  beforeAll(async () => {
    files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
    mkdirSync(join(files, "server"));
    mkdirSync(join(files, "share"));
    share = new Share(join(files, "server"), join(files, "share"));
    mounted = await share.connect();
    card = await openBackupsCard();
  });

  afterAll(async () => {
    await card?.close();
    share?.close();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  it("tells the place as not reached now, and offers the copy once the share is back", async (ctx) => {
    if (!mounted) ctx.skip();
    const copy = join(share.folder, "控え.hrvbk");
    await card.call("make_backup", { path: copy });
    share.drop();

    await card.choose(copy);
    const alert = page().getByRole("alert");
    await expect.poll(() => alert.innerText()).toBe(UNREACHABLE);
    expect(await page().getByText(T.backup.notOurs).count()).toBe(0);
    expect(await page().getByRole("dialog").count()).toBe(0);
    await screenshot(page(), "backup-dropped-share-1366x800");

    expect(await share.reconnect()).toBe(true);
    await card.choose(copy);
    const dialog = page().getByRole("dialog");
    await expect.poll(() => dialog.innerText()).toContain(T.backup.confirmBody("控え.hrvbk", 0, 0));
    await dialog.getByRole("button", { name: T.backup.confirmNo }).click();
  });
});
