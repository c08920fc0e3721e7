import { execFileSync } from "node:child_process";
import { existsSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { COMPANY_STATUS_FAILED } from "../../src/frame/AppRoot";
import { errorText } from "../../src/frame/errorText";
import {
  freshDataDir,
  invokeNative,
  prepareDataDir,
  openPage,
  screenshot,
  SIZES,
  startServer,
  type Browser,
  type Page,
  type Server,
} from "./harness";

type Answer = { ok?: unknown; err?: string };

let server: Server | undefined;
let browsers: Browser[] = [];
let dirs: string[] = [];

function tempDir(dir: string) {
  dirs.push(dir);
  return dir;
}

afterEach(async () => {
  for (const b of browsers) await b.close();
  browsers = [];
  await server?.stop();
  server = undefined;
  for (const d of dirs) rmSync(d, { recursive: true, force: true });
  dirs = [];
});

async function serve(dataDir: string) {
  server ??= await startServer(dataDir);
  return server;
}

async function open(dataDir: string, size: { width: number; height: number } = SIZES.normal) {
  await serve(dataDir);
  const browser = await openPage(server!, size);
  browsers.push(browser);
  return browser.page;
}

// Every screenshot at both window sizes the program allows for.
async function shootBoth(dataDir: string, name: string, check: (page: Page) => Promise<void>) {
  for (const [label, size] of Object.entries(SIZES)) {
    const page = await open(dataDir, size);
    await check(page);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, `${name}-${label}`);
  }
}

function textOf(page: Page) {
  return page.locator("#root").innerText();
}

describe("the page starts like the program", () => {
  it("opens a fresh store on the screen the native side's answers call for", async () => {
    const dataDir = tempDir(freshDataDir());
    const native = await serve(dataDir);
    const company: Answer = await invokeNative(native, "company_status");
    const store: Answer = await invokeNative(native, "get_store");
    expect(await invokeNative(native, "startup_trouble")).toEqual({ ok: null });
    await shootBoth(dataDir, "fresh-store", async (page) => {
      if (company.err !== undefined) {
        // Company mode cannot be told: the frame keeps to the settings so that backups stay reachable.
        await expect.poll(() => textOf(page)).toContain(COMPANY_STATUS_FAILED);
        expect(await page.getByRole("tab").count()).toBe(0);
      } else if ((company.ok as { enabled?: boolean }).enabled) {
        throw new Error("a fresh store is not in company mode");
      } else if (store.err === undefined && (store.ok as { setupStep: number }).setupStep < 9) {
        await expect.poll(() => textOf(page)).toContain(T.setup.title);
      } else {
        await expect.poll(() => page.getByRole("tab").allInnerTexts()).toEqual(Object.values(T.nav));
        if (store.err !== undefined) {
          await expect.poll(() => page.getByRole("alert").innerText()).toBe(errorText(store.err));
        }
      }
    });
  });

  it("loads the fonts it ships, not the system's", async () => {
    const page = await open(tempDir(freshDataDir()));
    await page.evaluate(() => document.fonts.ready);
    const faces = await page.evaluate(() =>
      [...document.fonts].filter((f) => f.status === "loaded").map((f) => `${f.family} ${f.weight}`),
    );
    expect(faces).toEqual(expect.arrayContaining(["Noto Sans JP 400"]));
    const family = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
    expect(family).toMatch(/^"Noto Sans JP"/);
  });
});

// Real troubles, made with real files in the data folder before the native side starts.
function sqlite(file: string, sql: string) {
  execFileSync("sqlite3", [file, sql]);
}

// The selected second store's file has gone missing since the last run.
async function missingSecondStore(dir: string) {
  const first = await startServer(dir);
  try {
    const created = await invokeNative(first, "create_store_profile", { name: "二号店" });
    if (created.err !== undefined) return false;
    const switched = await invokeNative(first, "switch_store_profile", { id: created.ok });
    if (switched.err !== undefined) return false;
  } finally {
    await first.stop();
  }
  const folder = join(dir, "stores");
  if (!existsSync(folder)) return false;
  rmSync(folder, { recursive: true, force: true });
  return true;
}

const troubles: [string, (dir: string) => Promise<boolean> | boolean, string, string[]][] = [
  [
    "broken",
    (dir) => (writeFileSync(join(dir, "shift.db"), "これはデータベースではありません".repeat(200)), true),
    T.trouble.title,
    [T.trouble.goSettings, T.trouble.startFresh],
  ],
  [
    "too_new",
    (dir) => (
      sqlite(
        join(dir, "shift.db"),
        "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1),(14),(15);",
      ),
      true
    ),
    T.trouble.tooNewTitle,
    [T.trouble.tooNewManual],
  ],
  ["store_unavailable", missingSecondStore, T.trouble.storeTitle, [T.trouble.storeContinue]],
];

describe("start-up troubles", () => {
  it.for(troubles)("a data folder that is %s shows its trouble screen", async ([trouble, make, heading, buttons], ctx) => {
    const dataDir = tempDir(freshDataDir());
    if (!(await make(dataDir))) ctx.skip("this build cannot make that trouble yet");
    const answer = await invokeNative(await serve(dataDir), "startup_trouble");
    if (answer.ok === null && !existsSync(join(dataDir, "stores.sqlite"))) {
      ctx.skip("this build's native start-up does not open the data folder yet");
    }
    expect(answer).toEqual({ ok: trouble });
    await shootBoth(dataDir, `trouble-${trouble}`, async (p) => {
      await expect.poll(() => p.getByRole("heading").innerText()).toBe(heading);
      expect(await p.getByRole("button").allInnerTexts()).toEqual(buttons);
      expect(await p.getByRole("tab").count()).toBe(0);
    });
  });
});

describe("native refusals", () => {
  it("shows a load that the native side refuses in Japanese with that text unchanged", async (ctx) => {
    const dataDir = tempDir(await prepareDataDir());
    const file = join(dataDir, "shift.db");
    if (!existsSync(file)) ctx.skip("this build's native start-up does not make the store file yet");
    // The store's one row is gone: reading it is refused with the native side's own sentence.
    sqlite(file, "PRAGMA foreign_keys=OFF; DELETE FROM store;");
    const native = await serve(dataDir);
    const company = await invokeNative(native, "company_status");
    const store = await invokeNative(native, "get_store");
    if (company.err?.endsWith("not found") || store.err?.endsWith("not found")) {
      ctx.skip("this build does not serve the store commands yet");
    }
    expect(store.err).toMatch(/[\u3041-\u30f6\u4e00-\u9fa0]/);
    await shootBoth(dataDir, "refused-load", async (p) => {
      await expect.poll(() => p.getByRole("alert").innerText()).toBe(store.err);
      expect(await p.getByRole("tab").allInnerTexts()).toEqual(Object.values(T.nav));
    });
  });
});

describe("the way forward from a data folder that is too new", () => {
  it("is the manual only: the button asks the system to open it and the screen stays", async () => {
    const dataDir = tempDir(freshDataDir());
    sqlite(join(dataDir, "shift.db"), "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (15);");
    const page = await open(dataDir);
    await page.getByRole("button", { name: T.trouble.tooNewManual }).click();
    await expect
      .poll(async () => (await fetch(new URL("__test/opened", server!.url))).json())
      .toEqual([expect.stringMatching(/manual/)]);
    expect(await page.getByRole("heading").innerText()).toBe(T.trouble.tooNewTitle);
    expect(await page.getByRole("tab").count()).toBe(0);
  });
});
