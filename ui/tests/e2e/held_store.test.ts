import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import {
  freshDataDir,
  invokeInPage,
  invokeNative,
  openPage,
  screenshot,
  startServer,
  type Browser,
  type Page,
  type Server,
} from "./harness";
import { askRestore, confirmAndStartOver, shopWith, sqlite, undoAfterEach } from "./restoreFlow";

// What the native core answers for a restore while another program holds the store.
const STORE_HELD_ELSEWHERE = "店のデータが、いま別のソフトで開かれています。そのソフトを閉じてから、もう一度お試しください。";

// Another program that holds the store for as long as it runs, as a backup or sync tool may.
async function holdStore(file: string): Promise<ChildProcess> {
  const holder = spawn("sqlite3", [file], { stdio: ["pipe", "pipe", "inherit"] });
  const counted = new Promise<string>((resolve, reject) => {
    // The pragma answers first ("exclusive"), then the count, read under the lock.
    createInterface({ input: holder.stdout! }).on("line", (line) => /^\d+$/.test(line) && resolve(line));
    holder.once("exit", (code) => reject(new Error(`sqlite3 ended (${code})`)));
  });
  holder.stdin!.write("PRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT COUNT(*) FROM staff;\n");
  expect(await counted).toBe("5");
  return holder;
}

async function release(holder: ChildProcess) {
  if (holder.exitCode !== null) return;
  const ended = new Promise((r) => holder.once("exit", r));
  holder.stdin!.end();
  await ended;
}

const later = undoAfterEach();

// A shop of five people whose day's copy holds the first three, held by another program from
// before the start: the program runs on a stand-in and the page shows the "readonly" screen.
async function startHeld() {
  const { dataDir, files } = await shopWith(later);
  const store = join(dataDir, "shift.db");
  const copy = join(files, "控え.hrvbk");
  const first = await startServer(dataDir);
  expect(await invokeNative(first, "make_backup", { path: copy })).toEqual({ ok: null });
  await first.stop();
  sqlite(store, "INSERT INTO staff (name) VALUES ('四'), ('五');");

  const holder = await holdStore(store);
  later(() => release(holder));
  const server: Server = await startServer(dataDir);
  later(() => server.stop());
  expect(await invokeNative(server, "startup_trouble")).toEqual({ ok: "readonly" });

  const browser: Browser = await openPage(server);
  later(() => browser.close());
  const page = browser.page;
  await expect.poll(() => page.getByRole("heading").innerText()).toBe(T.trouble.causes.held.title);
  return { store, copy, holder, server, page };
}

// Restores the day's copy from the settings; resolves once the page has started over.
async function restoreAndStartOver(server: Server, page: Page, copy: string) {
  const dialog = await askRestore(server, page, copy);
  await expect.poll(() => dialog.innerText()).toContain(T.backup.confirmBody("控え.hrvbk", 3, 0));
  await confirmAndStartOver(page, dialog);
}

describe("a store held by another program at start", () => {
  it("is told as left untouched with what to do, and a restore ends the trouble for the run", async () => {
    const { copy, holder, server, page } = await startHeld();
    expect(await invokeNative(server, "startup_trouble_cause")).toEqual({ ok: "held" });
    const held = T.trouble.causes.held;
    expect(await page.locator("section p").allInnerTexts()).toEqual([held.text, held.what]);
    expect(await page.getByText(T.trouble.whatToDo).count()).toBe(0);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "trouble-readonly-held-1366x800");

    // The other program lets go; the user restores the copy all the same.
    await release(holder);
    await page.getByRole("button", { name: T.trouble.goSettings }).click();
    await restoreAndStartOver(server, page, copy);

    // The page has started over on the restored store, with no trouble screen, on every tab.
    await expect.poll(() => page.getByRole("tab").count()).toBe(5);
    expect(await page.getByText(held.title).count()).toBe(0);
    await page.getByRole("tab", { name: T.nav.staff }).click();
    expect(await page.getByText(held.title).count()).toBe(0);
    expect(await invokeInPage(page, "startup_trouble")).toEqual({ ok: null });
    const staff = (await invokeInPage(page, "list_staff", { includeRetired: false })) as { ok?: { name: string }[] };
    expect(staff.ok?.map((s) => s.name)).toEqual(["一", "二", "三"]);
  });

  it("says why a restore did not happen on the screen the page starts over on", async () => {
    const { store, copy, holder, server, page } = await startHeld();
    await page.getByRole("button", { name: T.trouble.goSettings }).click();
    // The other program still holds the store: the restore cannot take its place.
    await restoreAndStartOver(server, page, copy);

    // No restore took place: the cause is still the other program.
    await expect.poll(() => page.getByRole("heading").innerText()).toBe(T.trouble.causes.held.title);
    await expect
      .poll(() => page.getByRole("alert").allInnerTexts())
      .toContain(T.backup.failed + "\u3000" + STORE_HELD_ELSEWHERE);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "trouble-readonly-restore-refused-1366x800");
    expect(await invokeInPage(page, "startup_trouble")).toEqual({ ok: "readonly" });
    // Said once: a later start of the page shows the trouble alone.
    await page.reload();
    await expect.poll(() => page.getByRole("heading").innerText()).toBe(T.trouble.causes.held.title);
    expect(await page.getByText(T.backup.failed, { exact: false }).count()).toBe(0);
    // The store was left as it was.
    await release(holder);
    expect(execFileSync("sqlite3", [store, "SELECT COUNT(*) FROM staff;"]).toString().trim()).toBe("5");
  });
});

// "このまま使う" leads to the first-run setup of the stand-in (its store has not been set up). On a
// stand-in nothing entered is kept, and the setup says so on every step; on the fresh store that
// replaced a broken one it is kept, and the setup says nothing of it.
describe("the first-run setup after the trouble screen", () => {
  const cases: [string, () => Promise<Page>, boolean][] = [
    ["readonly", async () => (await startHeld()).page, true],
    [
      "broken",
      async () => {
        const dataDir = freshDataDir();
        later(() => rmSync(dataDir, { recursive: true, force: true }));
        writeFileSync(join(dataDir, "shift.db"), "これはデータベースではありません".repeat(200));
        const server = await startServer(dataDir);
        later(() => server.stop());
        expect(await invokeNative(server, "startup_trouble")).toEqual({ ok: "broken" });
        const browser = await openPage(server);
        later(() => browser.close());
        return browser.page;
      },
      false,
    ],
  ];

  it.for(cases)("after %s, says whether what is entered is kept", async ([trouble, open, unkept]) => {
    const page = await open();
    const heading = trouble === "readonly" ? T.trouble.causes.held.title : T.trouble.title;
    await expect.poll(() => page.getByRole("heading").innerText()).toBe(heading);
    await page.getByRole("button", { name: T.trouble.startFresh }).click();
    const wizard = page.locator("[data-screen=setup]");
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("1");
    const note = wizard.getByRole("note");
    const said = async () => (await note.count()) === 1 && (await note.innerText()) === T.setupExit.readonlyBeforeSetup;
    expect(await said()).toBe(unkept);
    if (!unkept) return expect(await wizard.innerText()).not.toContain(T.setupExit.readonlyBeforeSetup);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, `setup-after-${trouble}-1366x800`);
    await wizard.getByRole("button", { name: T.setup.next, exact: true }).click();
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("2");
    expect(await said()).toBe(true);
  });
});
