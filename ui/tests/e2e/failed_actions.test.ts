import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type NeedCell, type ShiftPattern } from "../../src/frame/records";
import { dateText, defaultMonth } from "../../src/frame/time";
import { callNative } from "./companySetup";
import { failingDiskEnv, failingReads, whileDiskFails } from "./failingDisk";
import { invokeInPage, openPage, prepareDataDir, screenshot, startServer, type Browser, type Server } from "./harness";
import { holdCommands } from "./heldCommands";

// How the core tells a store whose disk fails: in words of the place where the shop's data lie.
const STORE_PLACE = "店のデータを置いている場所";

const { year, month } = defaultMonth;
const PIN = "2468";

// A shop set up through the real commands, with one person, a shift on the 1st and a corrected
// 2nd, its costs behind a PIN; then folded into the store file, so that the reads of a later run go
// to the file.
async function seededStore(): Promise<string> {
  const dataDir = await prepareDataDir();
  const setUp = await startServer(dataDir);
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(setUp, name, args);
  await call("save_store", { store: { ...(await call<object>("get_store")), name: "駅前店", openWeekdays: 127 } });
  await call("set_setup_step", { step: 9 });
  const patterns = await call<ShiftPattern[]>("list_patterns");
  const staffId = await call<number>("save_staff", { input: { ...emptyStaffInput, name: "佐藤" } });
  const assignment = { staffId, date: dateText(year, month, 1), kind: "pattern", patternId: patterns[0].id, fromMin: null, toMin: null, breakMin: null };
  await call("set_assignment", { assignment });
  const corrected = { staffId, date: dateText(year, month, 2), worked: true, startMin: 600, endMin: 1080, breakMin: 60, note: "" };
  await call("set_actual", { actual: corrected });
  await call("set_cost_lock", { on: true, pin: PIN });
  await setUp.stop();
  return dataDir;
}

describe("actions that meet a failing disk", () => {
  let server: Server;
  let browser: Browser;
  let dataDir: string;
  const page = () => browser.page;
  const store = () => join(dataDir, "shift.db");

  const stored = async <T>(name: string, args: unknown = {}) => ((await invokeInPage(page(), name, args)) as { ok: T }).ok;
  const tab = (name: string) => page().getByRole("tab", { name }).click();

  beforeAll(async () => {
    dataDir = await seededStore();
    server = await startServer(dataDir, failingDiskEnv(dataDir));
    browser = await openPage(server);
    await page().getByRole("tab", { name: T.nav.records }).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("a corrected day's reset and a PIN check that fail say why, and change nothing", async () => {
    expect(existsSync(failingReads)).toBe(true);
    await tab(T.nav.records);
    const records = page().locator("[data-screen=records]");
    const day2 = records.locator(`td[data-date="${dateText(year, month, 2)}"]`);
    await day2.waitFor();
    expect(await day2.locator(`[aria-label="${T.records.edited}"]`).count()).toBe(1);

    await day2.click();
    const editor = page().getByRole("dialog", { name: T.actual.title });
    await whileDiskFails(server, store(), async () => {
      await editor.getByRole("button", { name: T.actual.reset }).click();
      await expect.poll(() => editor.getByRole("alert").innerText()).toContain(STORE_PLACE);
    });
    await screenshot(page(), "failed-reset-disk-1366x800");
    expect(await editor.getByRole("alert").innerText()).toContain(T.change.notSaved);
    expect(await page().getByText(T.staffForm.saved).count()).toBe(0);
    expect(await stored<unknown[]>("list_actual", { year, month })).toHaveLength(1);
    // The refusal is held: leaving the editor asks first, in the words of a change not saved.
    await editor.getByRole("button", { name: T.actual.cancel, exact: true }).last().click();
    const asked = page().getByRole("dialog", { name: T.confirm.title });
    await expect.poll(() => asked.innerText()).toContain(T.check.refusedDiscard);
    await asked.getByRole("button", { name: T.confirm.close }).click();
    await expect.poll(() => editor.count()).toBe(0);
    expect(await day2.locator(`[aria-label="${T.records.edited}"]`).count()).toBe(1);

    await records.getByRole("button", { name: "🔒 " + T.records.costOpen }).click();
    const ask = page().getByRole("dialog", { name: T.pin.ask });
    const field = ask.getByLabel(T.pin.ask);
    await field.fill(PIN);
    await whileDiskFails(server, store(), async () => {
      await field.press("Enter");
      await expect.poll(() => ask.getByRole("alert").innerText()).toContain(STORE_PLACE);
    });
    expect(await ask.getByRole("alert").innerText()).not.toContain(T.pin.wrong);
    expect(await field.inputValue()).toBe(PIN);
    expect(await page().getByRole("dialog", { name: T.cost.title }).count()).toBe(0);
    // The disk answers again: the same PIN, sent again, opens the costs.
    await ask.getByRole("button", { name: T.pin.ok }).click();
    const costs = page().getByRole("dialog", { name: T.cost.title });
    await costs.waitFor();
    await page().keyboard.press("Escape");
    await expect.poll(() => costs.count()).toBe(0);
  });

  it("turning the PIN off and switching the update check that fail say why, and change nothing", async () => {
    await tab(T.nav.settings);
    const pinCard = page().getByRole("region", { name: T.pin.setTitle });
    const updateCard = page().getByRole("region", { name: T.update.title });
    const box = updateCard.getByLabel(T.update.autoTitle);
    await box.waitFor();
    const checkOn = await box.isChecked();

    await whileDiskFails(server, store(), async () => {
      await pinCard.getByRole("button", { name: T.pin.turnOff }).click();
      await expect.poll(() => pinCard.getByRole("alert").innerText()).toContain(STORE_PLACE);
      await box.click();
      // Nor could the switch be read after it: the card tells that, never the box as it was read
      // before; the switch's own failure is the same disk's, told once.
      await expect.poll(() => updateCard.locator("[data-load-failed]").count()).toBe(1);
      expect(await updateCard.innerText()).toContain(STORE_PLACE);
      expect(await box.count()).toBe(0);
    });
    await screenshot(page(), "failed-switches-disk-1366x800");
    expect(await pinCard.getByText("🔒 " + T.pin.turnedOn).count()).toBe(1);
    expect(await pinCard.getByRole("status").count()).toBe(0);
    expect((await stored<{ costLocked: boolean }>("get_store")).costLocked).toBe(true);
    await updateCard.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => box.isChecked()).toBe(checkOn);
    expect((await stored<{ checkOn: boolean }>("update_state")).checkOn).toBe(checkOn);
    // The card's refusal is held on the screen: leaving it asks first, naming the card.
    await tab(T.nav.records);
    const question = page().getByRole("dialog", { name: T.change.goOnTitle });
    await expect.poll(() => question.innerText()).toContain(T.pin.setTitle);
    await question.getByRole("button", { name: T.change.goOn(T.change.leaving.tab) }).click();
    await expect.poll(() => page().getByRole("tab", { name: T.nav.records, selected: true }).count()).toBe(1);
  });

  it("needs typed when a pattern is added stay on the grid when their save fails", async () => {
    await tab(T.nav.conditions);
    const needs = page().getByRole("region", { name: T.conditions.needsTitle });
    const [role] = await stored<{ name: string; active: boolean }[]>("list_roles");
    const patterns = await stored<ShiftPattern[]>("list_patterns");
    const cell = needs.getByLabel(`${role.name} ${patterns[patterns.length - 1].name}`);
    await cell.fill("7");
    const before = await stored<NeedCell[]>("get_needs", { dayKind: "normal" });

    const held = await holdCommands(page(), (name) => name === "save_needs");
    await page().getByRole("region", { name: T.conditions.patternTitle }).getByRole("button", { name: T.conditions.patternAdd }).click();
    await expect.poll(() => held.names()).toEqual(["save_needs"]);
    await whileDiskFails(server, store(), async () => {
      await held.open();
      await expect.poll(() => needs.innerText()).toContain(STORE_PLACE);
    });
    expect(await cell.inputValue()).toBe("7");
    expect(await stored<NeedCell[]>("get_needs", { dayKind: "normal" })).toEqual(before);
    // Still there to save, they are saved once the disk answers.
    await needs.getByRole("button", { name: T.staffForm.save, exact: true }).click();
    await expect.poll(async () => (await stored<NeedCell[]>("get_needs", { dayKind: "normal" })).map((c) => c.count)).toContain(7);
  });

  it("the setup's added pattern and its last step that fail say why, and the setup stays", async () => {
    expect(await invokeInPage(page(), "set_setup_step", { step: 2 })).toEqual({ ok: null });
    await page().reload();
    const wizard = page().locator("[data-screen=setup]");
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("2");
    const rows = wizard.getByRole("button", { name: T.conditions.remove });
    const count = await rows.count();
    await whileDiskFails(server, store(), async () => {
      await wizard.getByRole("button", { name: T.conditions.patternAdd }).click();
      await expect.poll(() => wizard.getByRole("alert").innerText()).toContain(STORE_PLACE);
    });
    expect(await rows.count()).toBe(count);
    expect(await stored<ShiftPattern[]>("list_patterns")).toHaveLength(count);

    expect(await invokeInPage(page(), "set_setup_step", { step: 5 })).toEqual({ ok: null });
    await page().reload();
    await wizard.getByText(T.setup.readyTitle).waitFor();
    await whileDiskFails(server, store(), async () => {
      await wizard.getByRole("button", { name: T.setup.readyLater }).click();
      await expect.poll(() => wizard.getByRole("alert").innerText()).toContain(STORE_PLACE);
    });
    await screenshot(page(), "failed-setup-end-disk-1366x800");
    expect(await wizard.getByText(T.setup.readyTitle).count()).toBe(1);
    expect((await stored<{ setupStep: number }>("get_store")).setupStep).toBe(5);
    // Pressed again once the disk answers, the setup ends and the tabs come.
    await wizard.getByRole("button", { name: T.setup.readyLater }).click();
    await expect.poll(() => page().getByRole("tab").count()).toBe(5);
  });
});
