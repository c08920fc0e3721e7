import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import type { Store, UpdateState } from "../../src/frame/records";
import { longDateText, updateResultText } from "../../src/screens/settings/updateTexts";
import { mayActAsAnotherUser, SAVE_THERE, theirLinkInASharedFolder } from "./anotherUser";
import { invokeInPage, openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// The settings screen, the backups card and the store switcher, driven in a real browser against the
// native core on a fresh data folder; every answer comes from the core.
describe("settings, backups and stores", () => {
  let server: Server;
  let browser: Browser;
  let files: string;
  const page = () => browser.page;

  async function call<T = unknown>(name: string, args: unknown = {}): Promise<T> {
    const answer = await invokeInPage(page(), name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok as T;
  }

  async function dialogAnswers(answers: (string | null)[]) {
    const reply = await fetch(new URL("__test/dialog-answers", server.url), { method: "POST", body: JSON.stringify(answers) });
    expect(reply.ok).toBe(true);
  }

  const button = (name: string) => page().getByRole("button", { name, exact: true });

  beforeAll(async () => {
    files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
    server = await startServer();
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
    await page().goto(server.url);
    // A store whose first-run setup is over.
    const store = await call<Store>("get_store");
    await call("save_store", { store: { ...store, name: "居酒屋 まる" } });
    await call("set_setup_step", { step: 9 });
    await page().reload();
    await page().getByRole("tab", { name: T.nav.settings }).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  it("sets the PIN and the night hours on the settings screen", async () => {
    await page().getByRole("tab", { name: T.nav.settings }).click();
    await expect.poll(() => page().locator("[data-screen=settings]").count()).toBe(1);
    await page().getByPlaceholder(T.pin.newPin).fill("12");
    await button(T.pin.savePin).click();
    await expect.poll(() => page().getByText(T.pin.tooShort).count()).toBe(1);
    await page().getByPlaceholder(T.pin.newPin).fill(" 2580 ");
    await button(T.pin.savePin).click();
    await expect.poll(() => page().getByText("🔒 " + T.pin.turnedOn).count()).toBe(1);
    expect((await call<Store>("get_store")).costLocked).toBe(true);
    expect(await call("check_pin", { pin: "2580" })).toBe(true);

    const night = page().getByRole("region", { name: T.settings.nightTitle });
    await night.getByLabel(T.settings.nightTitle + " はじまり").fill("23:00");
    await night.getByLabel(T.settings.nightTitle + " おわり").fill("6:00");
    await night.getByRole("button", { name: T.staffForm.save, exact: true }).click();
    await expect.poll(() => night.getByText(T.conditions.saved).count()).toBe(1);
    const legal = await call<Record<string, number>>("get_legal_settings");
    expect([legal.nightFromMin, legal.nightToMin]).toEqual([1380, 1800]);
    await page().reload();
    await page().getByRole("tab", { name: T.nav.settings }).click();
    await expect.poll(() => page().getByLabel(T.settings.nightTitle + " おわり").inputValue()).toBe("6:00");
    await screenshot(page(), "settings-1366x800");
    await page().setViewportSize(SIZES.smallest);
    await screenshot(page(), "settings-1100x640");
    await page().setViewportSize(SIZES.normal);
  });

  it("saves the data to a file and brings it back after a change, reloading the page", async () => {
    await expect.poll(() => page().getByText(T.backup.title).count()).toBe(1);
    const path = join(files, "控え.hrvbk");
    await dialogAnswers([path]);
    await button(T.backup.makeBtn).click();
    await expect.poll(() => page().getByText(T.backup.made("控え.hrvbk")).count()).toBe(1);
    expect(existsSync(path)).toBe(true);

    const text = join(files, "memo.txt");
    writeFileSync(text, "ただのメモ");
    await dialogAnswers([text]);
    await button(T.backup.restoreBtn).click();
    await expect.poll(() => page().getByText(T.backup.notOurs).count()).toBe(1);
    expect(await page().getByRole("dialog").count()).toBe(0);

    const before = await call<Store>("get_store");
    await call("save_store", { store: { ...before, name: "別の名前" } });
    await dialogAnswers([path]);
    await button(T.backup.restoreBtn).click();
    const dialog = page().getByRole("dialog");
    await expect.poll(() => dialog.innerText()).toContain(T.backup.confirmBody("控え.hrvbk", 0, 0));
    await screenshot(page(), "backup-confirm-1366x800");
    // A mark on the old page tells when the page has reloaded itself.
    await page().evaluate(() => ((window as unknown as { beforeRestore: boolean }).beforeRestore = true));
    await dialog.getByRole("button", { name: T.backup.confirmYes }).click();
    await expect.poll(() => page().getByText(T.backup.restored).count()).toBe(1);
    await expect
      .poll(() => page().evaluate(() => (window as unknown as { beforeRestore?: boolean }).beforeRestore ?? false))
      .toBe(false);
    expect((await call<Store>("get_store")).name).toBe("居酒屋 まる");
    await expect.poll(() => page().getByRole("tab").count()).toBe(5);
    await page().getByRole("tab", { name: T.nav.settings }).click();
    await expect.poll(() => page().getByText(T.backup.beforeRestore, { exact: false }).count()).toBeGreaterThan(0);
    await page().getByText(T.backup.autoTitle).scrollIntoViewIfNeeded();
    await screenshot(page(), "backup-list-1366x800");
  });

  it("says so when another user's link stands where the data is to be saved in a shared folder", async (ctx) => {
    if (!mayActAsAnotherUser()) ctx.skip();
    const planted = theirLinkInASharedFolder("控え.hrvbk");
    try {
      await page().getByRole("tab", { name: T.nav.settings }).click();
      await expect.poll(() => page().getByText(T.backup.title).count()).toBe(1);
      await dialogAnswers([planted.link]);
      await button(T.backup.makeBtn).click();
      await expect.poll(() => page().getByText(SAVE_THERE, { exact: true }).count()).toBe(1);
      expect(planted.untouched()).toBe(true);
    } finally {
      planted.remove();
    }
  });

  it("shows the update state, records the automatic check switch and a check with no newer release", async (ctx) => {
    // The update commands arrive with the native updater; without them the card stays hidden.
    const probe = await invokeInPage(page(), "update_state", {});
    if ("err" in probe) ctx.skip();
    await page().getByRole("tab", { name: T.nav.settings }).click();
    const card = page().getByRole("region", { name: T.update.title });
    const first = await call<UpdateState>("update_state");
    await expect.poll(() => card.innerText()).toContain(T.update.current(first.current));
    const box = card.getByLabel(T.update.autoTitle);
    expect(await box.isChecked()).toBe(first.checkOn);
    await box.click();
    await expect.poll(async () => (await call<UpdateState>("update_state")).checkOn).toBe(!first.checkOn);
    // The card reads the state again after the switch is stored: wait for that render.
    await expect.poll(() => box.isChecked()).toBe(!first.checkOn);

    // The test server's updater knows no newer release.
    await card.getByRole("button", { name: T.update.checkNow }).click();
    await expect.poll(() => card.getByRole("status").innerText()).toBe(T.update.latest);
    const checked = await call<UpdateState>("update_state");
    expect(checked.lastChecked).not.toBeNull();
    await expect.poll(() => card.innerText()).toContain(T.update.lastChecked(longDateText(checked.lastChecked)));

    // A release found earlier is offered, with the reason when it cannot be installed here.
    await call("update_checked", { found: "99.0.0" });
    await page().reload();
    await page().getByRole("tab", { name: T.nav.settings }).click();
    const found = await call<UpdateState>("update_state");
    await expect.poll(() => card.innerText()).toContain(T.update.found(found.found ?? ""));
    const install = card.getByRole("button", { name: T.update.install });
    expect(await install.isDisabled()).toBe(!found.canInstall);
    if (!found.canInstall) expect(await card.innerText()).toContain(updateResultText(found.blocked ?? "failed"));
    await card.scrollIntoViewIfNeeded();
    await screenshot(page(), "settings-update-1366x800");
  });

  it("shows stored labour-law settings far outside their usual range and still saves a change", async () => {
    // Values another screen or an older file may have stored: a huge limit, a negative age, a week
    // start past Saturday and an agreement year starting in month 13.
    await call("save_legal_settings", {
      pairs: [
        ["ot_year_limit_min", "1000000000000"],
        ["minor_age", "-5"],
        ["week_start", "7"],
        ["has_36", "1"],
        ["ot_year_start_month", "13"],
      ],
    });
    await page().reload();
    await page().getByRole("tab", { name: T.nav.settings }).click();
    const card = page().getByRole("region", { name: T.legal.title });
    await expect.poll(() => card.getByLabel(T.legal.minorAge, { exact: true }).inputValue()).toBe("-5");
    await card.getByText(T.legal.sourceTitle).click();
    expect(await card.getByLabel(T.legal.otYearLimit, { exact: true }).inputValue()).toBe(String(1000000000000 / 60));
    const weekStart = card.getByRole("radiogroup", { name: T.legal.weekStart });
    expect(await weekStart.getByRole("radio").count()).toBe(7);
    expect(await weekStart.locator("[aria-checked=true]").count()).toBe(0);
    await card.getByLabel(T.legal.otYearLimit, { exact: true }).scrollIntoViewIfNeeded();
    await screenshot(page(), "settings-legal-odd-1366x800");

    // A change beside them sends only itself: the odd values stay as they were stored.
    await card.getByLabel(T.legal.minorAge, { exact: true }).fill("18");
    await card.getByRole("button", { name: T.staffForm.save, exact: true }).click();
    await expect.poll(() => card.getByRole("status").innerText()).toBe(T.legal.saved);
    const legal = await call<Record<string, number>>("get_legal_settings");
    expect([legal.minorAge, legal.otYearLimitMin, legal.weekStart, legal.otYearStartMonth]).toEqual([18, 1000000000000, 7, 13]);
  });

  it("adds a second store, opens it at its own setup, and switches back", async () => {
    await page().getByRole("tab", { name: T.nav.shift }).click();
    await button("＋ 店舗を追加").click();
    const dialog = page().getByRole("dialog", { name: "管理する店舗を追加" });
    await expect.poll(() => dialog.count()).toBe(1);
    const field = page().getByLabel("追加する店舗名");
    await field.fill("　");
    expect(await dialog.getByRole("button", { name: "追加してこの店舗を開く" }).isDisabled()).toBe(true);
    await field.fill("北口店");
    await screenshot(page(), "store-add-1366x800");
    await field.press("Enter");
    // The new store starts at its own first-run setup.
    await expect.poll(() => page().locator("[data-screen=setup]").count(), { timeout: 20_000 }).toBe(1);
    const profiles = await call<{ activeId: number; stores: { id: number; name: string }[] }>("list_store_profiles");
    expect(profiles.stores.map((s) => s.name)).toEqual(["居酒屋 まる", "北口店"]);
    expect(profiles.activeId).toBe(profiles.stores[1].id);

    await call("set_setup_step", { step: 9 });
    await page().reload();
    await expect.poll(() => button("居酒屋 まる").count()).toBe(1);
    await screenshot(page(), "store-switcher-1366x800");
    // The open store's chip is a disabled button; no other screen's style may fade it.
    const open = button("北口店");
    expect(await open.isDisabled()).toBe(true);
    expect(await open.evaluate((el) => getComputedStyle(el).opacity)).toBe("1");
    await button("居酒屋 まる").click();
    await expect.poll(async () => (await call<{ activeId: number }>("list_store_profiles")).activeId).toBe(profiles.stores[0].id);
    await expect.poll(async () => (await call<Store>("get_store")).name).toBe("居酒屋 まる");
  });
});
