import { execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { invokeNative, openPage, screenshot, startServer } from "./harness";
import { askRestore, shopWith, sqlite, undoAfterEach } from "./restoreFlow";

const later = undoAfterEach();

// `dir` made read-only for everyone, as a write-protected stick is; undone after the test.
function mountReadOnly(dir: string) {
  execFileSync("mount", ["--bind", dir, dir]);
  later(() => {
    execFileSync("umount", ["-l", dir]);
  });
  execFileSync("mount", ["-o", "remount,bind,ro", dir]);
}

async function start(dataDir: string, asNobody = false) {
  const server = await startServer(dataDir, {}, asNobody);
  later(() => server.stop());
  const browser = await openPage(server);
  later(() => browser.close());
  return { server, page: browser.page };
}

// Where 二号店 lies: on a stick that takes no writes (which refuses root too), or in a folder of
// mode 0555 whose files are 0444, which the program, run as an ordinary user who owns them, may not
// write.
type Place = "stick" | "0555 folder";

// 居酒屋 まる, and 二号店 added and set up to `step` of the set-up, then in `place`; started, and
// its set-up begun over it as it lies. Answers the page, the set-up and 二号店's patterns.
async function secondStoreOnStick(step: number, place: Place = "stick") {
  const { dataDir } = await shopWith(later);
  const setUp = await startServer(dataDir);
  expect(await invokeNative(setUp, "create_store_profile", { name: "二号店" })).toEqual({ ok: 2 });
  expect(await invokeNative(setUp, "switch_store_profile", { id: 2 })).toEqual({ ok: null });
  if (step > 1) expect(await invokeNative(setUp, "set_setup_step", { step })).toEqual({ ok: null });
  const patterns = (await invokeNative(setUp, "list_patterns")).ok as { name: string }[];
  await setUp.stop();
  const second = join(dataDir, "stores", "2");
  if (place === "stick") mountReadOnly(second);
  else {
    execFileSync("chown", ["-R", "nobody:nogroup", dataDir]);
    for (const file of readdirSync(second)) chmodSync(join(second, file), 0o444);
    chmodSync(second, 0o555);
    later(() => chmodSync(second, 0o755));
  }
  const { page } = await start(dataDir, place === "0555 folder");
  const cause = place === "stick" ? T.trouble.shown.not_writable : T.trouble.shown.rights;
  await expect.poll(() => page.locator("section h1").innerText()).toBe(cause.title);
  await page.getByRole("button", { name: T.trouble.startFresh }).click();
  return { page, wizard: page.locator("[data-screen=setup]"), patterns };
}

// What the core answers where the store's place is a disk that takes no writes: why, and what ends
// it; never a restart of the computer, which mends nothing there.
const PLACE_READ_ONLY =
  "店のデータを置いている場所が書き込めない場所のため、書き込めませんでした。書き込めるディスクやフォルダーにしてから、このソフトを閉じて、もう一度開いてください。";
const CHANGE_NOT_SAVED =
  "店のデータを置いている場所が書き込めない場所のため、変更は保存できません。書き込めるディスクやフォルダーにしてから、このソフトを閉じて、もう一度開いてください。";

// Where the program may not write in the folder of the store (a folder of mode 0555, another user's).
const RIGHTS_NOT_SAVED =
  "店のデータを書きかえる許可がないため、変更は保存できません。店のデータとそのフォルダーを読み書きできるようにしてから、このソフトを閉じて、もう一度開いてください。";

describe("a data folder on a read-only stick, or a store folder an ordinary user may not write", () => {
  it("leads the set-up over an empty one on, each step, as its note says, with no store bar of one store", async () => {
    const dataDir = mkdtempSync(join(tmpdir(), "harvo-e2e-empty-"));
    later(() => rmSync(dataDir, { recursive: true, force: true }));
    mountReadOnly(dataDir);
    const { page } = await start(dataDir);

    await expect.poll(() => page.locator("section h1").innerText()).toBe(T.trouble.causes.first_start.title);
    await page.getByRole("button", { name: T.trouble.startFresh }).click();
    const wizard = page.locator("[data-screen=setup]");
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("1");
    expect(await page.getByRole("note").innerText()).toBe(T.setupExit.readonlyBeforeSetup);
    await page.getByPlaceholder(T.setup.storeNamePlaceholder).fill("本店");
    await page.getByRole("button", { name: T.setup.next, exact: true }).click();
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("2");
    expect(await page.getByRole("alert").count()).toBe(0);
    await page.getByRole("button", { name: T.setup.skip, exact: true }).click();
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("3");
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await page.locator("[data-store-switcher]").count()).toBe(0);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "setup-on-read-only-empty-folder-1366x800");
  });

  it("keeps the way back to the other stores in view over a second store never set up", async () => {
    const { page, wizard } = await secondStoreOnStick(1);
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("1");
    const stores = wizard.getByRole("list", { name: "店舗" });
    await expect.poll(() => stores.getByRole("button").allInnerTexts()).toEqual(["居酒屋 まる", "二号店"]);
    expect(await stores.getByRole("button", { name: "二号店" }).getAttribute("aria-pressed")).toBe("true");
    // Nothing can be set up there: a step says why.
    await wizard.getByRole("button", { name: T.setup.next, exact: true }).click();
    await expect.poll(() => wizard.getByRole("alert").innerText()).toBe(CHANGE_NOT_SAVED);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "setup-of-read-only-second-store-1366x800");

    // The store bar leads back, once the user says to leave the first step's refusal unsaved.
    await stores.getByRole("button", { name: "居酒屋 まる" }).click();
    const question = page.getByRole("dialog", { name: T.change.goOnTitle });
    const held = [{ what: T.conditions.storeTitle, screen: T.setup.title, refused: true }];
    await expect.poll(() => question.innerText()).toContain(T.change.goOnBody(held, T.change.replacements.switch.go));
    await question.getByRole("button", { name: T.change.goOn(T.change.replacements.switch.go) }).click();
    await expect.poll(() => page.getByRole("tab").count(), { timeout: 20_000 }).toBe(5);
    const open = page.locator("[data-store-switcher] [aria-pressed=true]");
    await expect.poll(() => open.innerText()).toBe("居酒屋 まる");
    expect(await page.locator("[data-screen=setup]").count()).toBe(0);
  });

  // A refusal of the store there is read on the set-up's screen, and the store bar asks before it
  // leaves it unsaved, as every way on does: 戻る keeps what was typed and why; going on opens the
  // other store. Pressing never answers with the same refusal again.
  it.each<[Place, string]>([
    ["stick", CHANGE_NOT_SAVED],
    ["0555 folder", RIGHTS_NOT_SAVED],
  ])("over a second store on a %s that refuses every save, the store bar asks before it leaves a refused name, and goes", async (place, why) => {
    const { page, wizard, patterns } = await secondStoreOnStick(2, place);
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("2");
    const name = wizard.getByLabel(`${patterns[0].name} ${T.conditions.colName}`);
    await name.fill("朝の番");
    await name.press("Tab");
    const told = T.change.notSaved + why;
    await expect.poll(() => wizard.getByRole("alert").allInnerTexts()).toContain(told);

    const stores = wizard.getByRole("list", { name: "店舗" });
    const question = page.getByRole("dialog", { name: T.change.goOnTitle });
    const go = T.change.replacements.switch.go;
    await stores.getByRole("button", { name: "居酒屋 まる" }).click();
    const held = [{ what: T.conditions.patternHeld(patterns[0].name), screen: T.setup.title, refused: true }];
    await expect.poll(() => question.innerText()).toContain(T.change.goOnBody(held, go));
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, `setup-store-bar-asks-over-a-refused-name-${place === "stick" ? "stick" : "0555"}-1366x800`);
    await question.getByRole("button", { name: T.change.goBack }).click();
    await expect.poll(() => question.count()).toBe(0);
    expect(await name.inputValue()).toBe("朝の番");
    expect(await wizard.getByRole("alert").allInnerTexts()).toContain(told);
    expect(await stores.getByRole("button", { name: "二号店" }).getAttribute("aria-pressed")).toBe("true");

    await stores.getByRole("button", { name: "居酒屋 まる" }).click();
    await question.getByRole("button", { name: T.change.goOn(go) }).click();
    await expect.poll(() => page.getByRole("tab").count(), { timeout: 20_000 }).toBe(5);
    const open = page.locator("[data-store-switcher] [aria-pressed=true]");
    await expect.poll(() => open.innerText()).toBe("居酒屋 まる");
  });

  it("that holds no store list: the line under the tabs says why, and a restore's question names the store", async () => {
    const { dataDir, files } = await shopWith(later);
    const copy = join(files, "控え.hrvbk");
    const setUp = await startServer(dataDir);
    expect(await invokeNative(setUp, "make_backup", { path: copy })).toEqual({ ok: null });
    await setUp.stop();
    rmSync(join(dataDir, "stores.sqlite"));
    expect(sqlite(join(dataDir, "shift.db"), "SELECT name FROM store;").trim()).toBe("居酒屋 まる");
    mountReadOnly(dataDir);
    const { server, page } = await start(dataDir);

    await expect.poll(() => page.locator("section h1").innerText()).toBe(T.trouble.shown.not_writable.title);
    await page.getByRole("button", { name: T.trouble.startFresh }).click();
    const line = page.locator("[data-store-switcher] [role=alert]");
    for (const tab of [T.nav.shift, T.nav.staff, T.nav.settings]) {
      await page.getByRole("tab", { name: tab }).click();
      await expect.poll(() => line.innerText()).toBe(PLACE_READ_ONLY + T.loadFailed.retry);
    }
    await page.getByRole("button", { name: "＋ 店舗を追加" }).click();
    await page.getByRole("textbox", { name: "追加する店舗名" }).fill("三号店");
    await page.getByRole("button", { name: "追加してこの店舗を開く" }).click();
    const adding = page.getByRole("dialog", { name: "管理する店舗を追加" });
    await expect.poll(() => adding.getByRole("alert").innerText()).toBe(PLACE_READ_ONLY);
    // The refused name is held: leaving the dialog asks first, in the words of a refusal.
    await adding.getByRole("button", { name: "やめる" }).click();
    const asked = page.getByRole("dialog", { name: T.confirm.title });
    await expect.poll(() => asked.innerText()).toContain(T.check.refusedDiscard);
    await asked.getByRole("button", { name: T.confirm.close, exact: true }).click();
    await expect.poll(() => adding.count()).toBe(0);

    const dialog = await askRestore(server, page, copy);
    await expect.poll(() => dialog.innerText()).toContain(T.backup.confirmStore("居酒屋 まる"));
    expect(await dialog.getByText(T.backup.confirmStoreUnknown).count()).toBe(0);
    await page.evaluate(() => document.fonts.ready);
    await screenshot(page, "restore-confirm-on-read-only-stick-1366x800");
  });
});
