import { execFileSync } from "node:child_process";
import { existsSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { COMPANY_STATUS_FAILED } from "../../src/frame/AppRoot";
import { defaultMonth } from "../../src/frame/time";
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

// What the page's two stores ask for when it starts, with the arguments they send.
function startupLoads(): [string, Record<string, unknown>][] {
  const { year, month } = defaultMonth;
  return [
    ["list_roles", {}],
    ["list_staff", { includeRetired: false }],
    ["get_store", {}],
    ["list_patterns", {}],
    ["list_coverage_groups", {}],
    ["list_calendar", { year, month }],
    ["list_wishes", { year, month }],
    ["build_plan_input", { year, month }],
    ["get_scheduling_rules", {}],
  ];
}

// The native side's answers to the start-up loads, by command.
async function askStartupLoads(native: Server) {
  const answers = new Map<string, Answer>();
  for (const [name, args] of startupLoads()) answers.set(name, await invokeNative(native, name, args));
  return answers;
}

const JAPANESE = /[\u3041-\u3093\u30a1-\u30f6\u4e00-\u9fa0]/;

describe("the page starts like the program", () => {
  it("opens a fresh store on the first-run setup", async () => {
    const dataDir = tempDir(freshDataDir());
    const native = await serve(dataDir);
    expect(await invokeNative(native, "company_status")).toEqual({ ok: { enabled: false } });
    expect(await invokeNative(native, "startup_trouble")).toEqual({ ok: null });
    // The setup is shown only once the month store has loaded the store, so every load must answer.
    const answers = await askStartupLoads(native);
    const refused = [...answers].filter(([, a]) => a.err !== undefined).map(([name, a]) => `${name}: ${a.err}`);
    expect(refused).toEqual([]);
    expect((answers.get("get_store")!.ok as { setupStep: number }).setupStep).toBe(0);
    await shootBoth(dataDir, "fresh-store", async (page) => {
      await expect.poll(() => page.locator("[data-screen=setup]").count()).toBe(1);
      expect(await textOf(page)).toContain(T.setup.title);
      expect(await page.getByRole("tab").count()).toBe(0);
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
  it.for(troubles)("a data folder that is %s shows its trouble screen", async ([trouble, make, heading, buttons]) => {
    const dataDir = tempDir(freshDataDir());
    expect(await make(dataDir)).toBe(true);
    expect(await invokeNative(await serve(dataDir), "startup_trouble")).toEqual({ ok: trouble });
    await shootBoth(dataDir, `trouble-${trouble}`, async (p) => {
      await expect.poll(() => p.getByRole("heading").innerText()).toBe(heading);
      expect(await p.getByRole("button").allInnerTexts()).toEqual(buttons);
      expect(await p.getByRole("tab").count()).toBe(0);
    });
  });
});

describe("a company state that cannot be read", () => {
  it("keeps the frame on the settings, below the company-status error, so that backups stay reachable", async () => {
    const dataDir = tempDir(await prepareDataDir());
    sqlite(join(dataDir, "shift.db"), "DROP TABLE company_state;");
    const native = await serve(dataDir);
    const failure = (await invokeNative(native, "company_status")).err;
    expect(failure).toMatch(JAPANESE);
    expect(await invokeNative(native, "startup_trouble")).toEqual({ ok: null });
    const page = await open(dataDir);
    // What failed is told in the core's own words, with a way to read it again, in the line above
    // the settings (whose cards that cannot be read either tell it each in its own place).
    const line = page.locator("[role=alert]:not([data-load-failed])");
    await expect.poll(() => line.innerText()).toBe(COMPANY_STATUS_FAILED + failure + T.loadFailed.retry);
    expect(await line.count()).toBe(1);
    expect(await page.locator("[data-screen=settings]").count()).toBe(1);
    expect(await page.getByRole("tab").count()).toBe(0);
  });
});

describe("native refusals", () => {
  it("shows a load that the native side refuses in Japanese with that text unchanged", async () => {
    const dataDir = tempDir(await prepareDataDir());
    // The store's one row is gone: reading it is refused with the native side's own sentence.
    sqlite(join(dataDir, "shift.db"), "PRAGMA foreign_keys=OFF; DELETE FROM store;");
    const native = await serve(dataDir);
    expect(await invokeNative(native, "company_status")).toEqual({ ok: { enabled: false } });
    const answers = await askStartupLoads(native);
    expect(answers.get("get_store")!.err).toMatch(JAPANESE);
    // The loads run side by side and the first refusal to come back is the one shown, so every
    // refusal must be a sentence of the native side's own.
    const refusals = [...answers.values()].flatMap((a) => (a.err === undefined ? [] : [a.err]));
    for (const text of refusals) expect(text).toMatch(JAPANESE);
    await shootBoth(dataDir, "refused-load", async (p) => {
      // Told in the view that could not be read, with its retry, once: not again in a bar above it.
      const told = p.locator("[data-load-failed] div");
      await expect.poll(() => told.count()).toBeGreaterThan(0);
      for (const text of await told.allInnerTexts()) expect(refusals).toContain(text);
      // The cards alone are announced as alerts.
      expect(await p.getByRole("alert").count()).toBe(await p.locator("[data-load-failed]").count());
      expect(await p.locator("[role=alert]:not([data-load-failed])").count()).toBe(0);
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
