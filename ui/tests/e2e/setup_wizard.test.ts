import { readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import type { BackupEntry } from "../../src/frame/commands";
import { emptyStaffInput, type NeedCell, type Role, type ShiftPattern, type Store } from "../../src/frame/records";
import {
  invokeInPage,
  invokeNative,
  openBrowser,
  prepareDataDir,
  screenshot,
  SIZES,
  startServer,
  type Browser,
  type Page,
  type Server,
} from "./harness";
import { shopWith, sqlite, undoAfterEach } from "./restoreFlow";

// The first-run setup driven in a real browser against the native core on a fresh data folder;
// every answer comes from the core.
describe("first-run setup", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;

  async function call<T = unknown>(name: string, args: unknown = {}): Promise<T> {
    const answer = await invokeInPage(page(), name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok as T;
  }

  const button = (name: string) => page().getByRole("button", { name, exact: true });
  const wizardStep = () => page().locator("[data-screen=setup]").getAttribute("data-step");

  beforeAll(async () => {
    server = await startServer();
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
    await page().goto(server.url);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("leads a new store through the shop, patterns, headcount and staff, saving every step", async () => {
    await expect.poll(wizardStep).toBe("1");
    await expect.poll(() => page().getByText(T.setup.step(1, 4)).count()).toBe(1);
    await page().getByPlaceholder(T.setup.storeNamePlaceholder).fill("　居酒屋 まる ");
    await button("水").click();
    await page().getByLabel(T.setup.openHours + " はじまり").fill("9:5");
    await page().getByLabel(T.setup.openHours + " おわり").fill("翌2:00");
    await button(T.setup.next).click();
    await expect.poll(() => page().getByRole("alert").innerText()).toBe(T.check.timeShape);
    await screenshot(page(), "setup-step1-fault-1366x800");
    await page().setViewportSize(SIZES.smallest);
    await screenshot(page(), "setup-step1-fault-1100x640");
    await page().setViewportSize(SIZES.normal);
    await page().getByLabel(T.setup.openHours + " はじまり").fill("9:00");
    await button(T.setup.next).click();
    await expect.poll(wizardStep).toBe("2");
    const store = await call<Store>("get_store");
    expect(store).toMatchObject({ name: "居酒屋 まる", openFrom: 540, openTo: 1560, openWeekdays: 127 & ~(1 << 3), setupStep: 2 });

    // Step 2: the seeded patterns; one is changed by leaving its field.
    const patterns = await call<ShiftPattern[]>("list_patterns");
    expect(patterns.length).toBeGreaterThan(0);
    const first = patterns[0];
    await page().getByLabel(`${first.name} ${T.conditions.colTo}`).fill("18:00");
    await page().getByLabel(`${first.name} ${T.conditions.colBreak}`).focus();
    await expect.poll(async () => (await call<ShiftPattern[]>("list_patterns"))[0].endMin).toBe(1080);
    await screenshot(page(), "setup-step2-1366x800");
    await page().setViewportSize(SIZES.smallest);
    await screenshot(page(), "setup-step2-1100x640");
    await page().setViewportSize(SIZES.normal);
    await button(T.setup.next).click();
    await expect.poll(wizardStep).toBe("3");

    // Step 3: the first pattern's normal-day counts by role.
    const roles = (await call<Role[]>("list_roles")).filter((r) => r.active);
    const seeded = await call<NeedCell[]>("get_needs", { dayKind: "normal" });
    const counts = page().getByPlaceholder("0");
    await expect.poll(() => counts.count()).toBe(roles.length);
    // The fields show the first pattern's counts as the table holds them.
    const countOf = (list: NeedCell[], roleId: number) =>
      list.find((c) => c.patternId === first.id && c.roleId === roleId)?.count ?? 0;
    await expect.poll(() => counts.nth(2).inputValue()).toBe(String(countOf(seeded, roles[2].id) || ""));
    await counts.nth(1).fill("0");
    await counts.nth(0).fill("2");
    await counts.nth(1).fill("3");
    await screenshot(page(), "setup-step3-1366x800");
    await button(T.setup.next).click();
    await expect.poll(wizardStep).toBe("4");
    const cells = await call<NeedCell[]>("get_needs", { dayKind: "normal" });
    expect(roles.map((r) => countOf(cells, r.id))).toEqual(roles.map((r, i) => [2, 3][i] ?? countOf(seeded, r.id)));
    // Cells of the other patterns stay as they were.
    expect(cells.filter((c) => c.patternId !== first.id)).toEqual(seeded.filter((c) => c.patternId !== first.id));

    // Step 4: a person added through the staff editor is listed with the roles given there.
    await expect.poll(() => page().getByText(T.setup.s4Empty).count()).toBe(1);
    await button(T.setup.s4Add).click();
    const editor = page().getByRole("dialog");
    await editor.getByRole("textbox").first().fill("佐藤 花子");
    await editor.getByRole("checkbox", { name: roles[0].name }).check();
    await screenshot(page(), "setup-step4-editor-1366x800");
    await editor.getByRole("button", { name: T.staffForm.create, exact: true }).click();
    await expect.poll(() => page().getByRole("dialog").count()).toBe(0);
    await expect.poll(() => page().locator("[data-screen=setup] li").allInnerTexts()).toEqual([
      expect.stringContaining(T.format.person("佐藤 花子")),
    ]);
    expect(await page().locator("[data-screen=setup] li").innerText()).toContain(roles[0].name);
    await screenshot(page(), "setup-step4-1366x800");
    // The step is kept across a reload.
    await page().reload();
    await expect.poll(wizardStep).toBe("4");
    await button(T.setup.next).click();
    await expect.poll(() => page().getByText(T.setup.readyTitle).count()).toBe(1);
    await expect.poll(() => page().getByText(T.setup.readyDid("居酒屋 まる", patterns.length, 1)).count()).toBe(1);
    await screenshot(page(), "setup-ready-1366x800");
    await button(T.setup.readyLater).click();
    await expect.poll(() => page().getByRole("tab").count()).toBe(5);
    expect((await call<Store>("get_store")).setupStep).toBe(9);
  });

});

// After a damaged store was set aside, the trouble screen's way on leads to the set-up. Its first
// step, pressed on, enters none of the shop's work: every start still tells the store as set aside
// and takes no copy of it, which would push the last good copy down the list and, in ten days, out
// of the keep. A person entered makes it the shop's store, started and copied as any other.
describe("the set-up on a store put in place of a damaged one", () => {
  const later = undoAfterEach();
  const LAST_GOOD = "auto-2000-01-01_0000.hrvbk";

  // A shop of two people whose last good copy is of an earlier day; then its store is damaged.
  async function damagedShop() {
    const { dataDir } = await shopWith(later, ["一", "二"]);
    const backup = join(dataDir, "backup");
    rmSync(backup, { recursive: true });
    await prepareDataDir(dataDir);
    const [copy] = readdirSync(backup);
    renameSync(join(backup, copy), join(backup, LAST_GOOD));
    writeFileSync(join(dataDir, "shift.db"), "これはデータベースではありません".repeat(200));
    return dataDir;
  }

  // One browser for the test: the page is opened anew on each start of the server.
  let browser: Browser;
  beforeAll(async () => {
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
  });
  afterAll(async () => {
    await browser?.close();
  });

  // The test server started anew on the data folder, and the page opened on it.
  async function start(dataDir: string): Promise<Server> {
    const server = await startServer(dataDir);
    later(() => server.stop());
    await browser.page.goto(server.url);
    return server;
  }

  const copiesIn = (dataDir: string) => readdirSync(join(dataDir, "backup")).sort();
  const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });
  const wizardStep = (page: Page) => page.locator("[data-screen=setup]").getAttribute("data-step");

  async function call<T = unknown>(page: Page, name: string, args: unknown = {}): Promise<T> {
    const answer = await invokeInPage(page, name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok as T;
  }

  // The trouble screen, then its way on to the set-up.
  async function toldThenSetUp(page: Page) {
    await expect.poll(() => page.getByRole("heading").innerText()).toBe(T.trouble.title);
    await button(page, T.trouble.startFresh).click();
    await expect.poll(() => wizardStep(page)).not.toBeNull();
  }

  // The two buttons move on alike, a name or none.
  it.for([
    [T.setup.next, "駅前店"],
    [T.setup.skip, ""],
  ] as const)("「%s」 on the shop's step (name「%s」) leaves it told, uncopied, until a person is entered", async ([press, name]) => {
    const page = browser.page;
    const dataDir = await damagedShop();
    let server = await start(dataDir);
    expect(await invokeNative(server, "startup_trouble")).toEqual({ ok: "broken" });
    await toldThenSetUp(page);
    expect(await wizardStep(page)).toBe("1");
    await page.getByPlaceholder(T.setup.storeNamePlaceholder).fill(name);
    await button(page, press).click();
    await expect.poll(() => wizardStep(page)).toBe("2");
    expect(await call<Store>(page, "get_store")).toMatchObject({ name, setupStep: 2 });
    await server.stop();

    server = await start(dataDir);
    expect(await invokeNative(server, "startup_trouble")).toEqual({ ok: "broken" });
    expect(copiesIn(dataDir)).toEqual([LAST_GOOD]);
    await toldThenSetUp(page);
    // The set-up goes on where it was left, with what was saved.
    expect(await wizardStep(page)).toBe("2");
    await call(page, "save_staff", { input: { ...emptyStaffInput, name: "新しい人" } });
    await server.stop();

    server = await start(dataDir);
    expect(await invokeNative(server, "startup_trouble")).toEqual({ ok: null });
    const [today] = copiesIn(dataDir).filter((n) => n !== LAST_GOOD);
    expect(copiesIn(dataDir)).toEqual([LAST_GOOD, today].sort());
    const listed = await call<BackupEntry[]>(page, "list_auto_backups");
    expect(listed.map((c) => basename(c.path))).toEqual([today, LAST_GOOD]);
    expect(sqlite(join(dataDir, "backup", today), "SELECT name FROM staff")).toBe("新しい人\n");
    // No trouble is told: the set-up is shown at once.
    await expect.poll(() => wizardStep(page)).toBe("2");
    expect(await page.getByRole("heading", { name: T.trouble.title }).count()).toBe(0);
  });
});

