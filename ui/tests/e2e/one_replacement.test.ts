import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type Assignment } from "../../src/frame/records";
import type { Replacement } from "../../src/frame/replacing";
import { dateText, defaultMonth } from "../../src/frame/time";
import { callNative } from "./companySetup";
import { openPage, screenshot, startServer, type Browser, type Server } from "./harness";
import { holdCommands } from "./heldCommands";
import { takesNothingBeneath } from "./modalChecks";
import { seedOpenStore } from "./seedStore";

const { year, month } = defaultMonth;
type Asked = Extract<Replacement, "switch" | "restore" | "monthCopy" | "make">;

// On 本店, changes of the month table wait while the store is slow (their writes held here), and
// the user asks for one thing that replaces the data, then presses toward a second while the first
// waits. The page says meanwhile that it saves the changes first (a switch), or its question takes no
// press yet (a restore), and takes no press beneath: the second is never asked for. Once the first
// has run each store holds what it would hold had the first been asked alone.
describe("one replacement of the data at a time, while the table's changes wait", () => {
  let server: Server;
  let browser: Browser;
  let second = 0;
  const people: Record<string, number> = {};
  const copyTime = "2020年1月1日 09:00";
  const page = () => browser.page;
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const key = (a: Assignment) => [a.staffId, a.date, a.kind, a.patternId ?? ""].join("|");
  // The commands that replace, as the page sent them.
  const sent: string[] = [];

  // A store's name, people and month, read straight from the core while the page is idle; the
  // store open before is open again after.
  async function storeState(id: number) {
    const open = (await call<{ activeId: number }>("list_store_profiles")).activeId;
    await call("switch_store_profile", { id });
    const name = (await call<{ name: string }>("get_store")).name;
    const staff = (await call<{ name: string }[]>("list_staff", { includeRetired: false })).map((s) => s.name);
    const shifts = (await call<Assignment[]>("list_assignments", { year, month })).map(key).sort();
    await call("switch_store_profile", { id: open });
    return { name, staff, shifts };
  }

  const bar = () => page().locator("[data-store-switcher]");
  const openStore = () => bar().locator("[aria-pressed=true]").innerText();
  const tab = (name: string) => page().getByRole("tab", { name }).click();
  const status = () => page().locator("[data-replacing]");

  const askSwitch = async () => {
    await tab(T.nav.shift);
    await bar().getByRole("button", { name: "二号店" }).click();
  };
  // The first thing pressed on the way to asking for it, from the screen the first was asked on.
  const firstPress: Record<Asked, () => Locator> = {
    switch: () => page().getByRole("tab", { name: T.nav.shift }),
    restore: () => page().getByRole("tab", { name: T.nav.settings }),
    monthCopy: () => page().getByRole("button", { name: "↩ " + T.toolbar.beforeMake }),
    make: () => page().locator("[data-screen=shift-toolbar]").getByRole("button", { name: T.toolbar.make }),
  };
  const command: Record<Asked, string> = {
    switch: "switch_store_profile",
    restore: "restore_backup",
    monthCopy: "restore_shift_backup",
    make: "make_shift",
  };

  // 本店 with 佐藤 and 鈴木, a copy of the store as it was then among its automatic ones, a month
  // made (which keeps a copy of the month before), and 高橋 added after the copy; 二号店 with 田中,
  // whose number in that store is 佐藤's in 本店, a month made, and a hand edit after it.
  beforeAll(async () => {
    server = await startServer();
    const seed = (name: string, names: string[]) => seedOpenStore(server, name, names);
    const rest = (staffId: number, day: number) =>
      call("set_assignment", {
        assignment: { staffId, date: dateText(year, month, day), kind: "rest", patternId: null, fromMin: null, toMin: null, breakMin: null, overMustRest: false },
      });
    [people.sato, people.suzuki] = await seed("本店", ["佐藤", "鈴木"]);
    await rest(people.sato, 1);
    await call("make_shift", { year, month });
    const files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
    try {
      await call("make_backup", { path: join(files, "本店.hrvbk") });
      mkdirSync(join(server.dataDir, "backup"), { recursive: true });
      copyFileSync(join(files, "本店.hrvbk"), join(server.dataDir, "backup", "auto-2020-01-01_0900.hrvbk"));
    } finally {
      rmSync(files, { recursive: true, force: true });
    }
    await call("save_staff", { input: { ...emptyStaffInput, name: "高橋" } });

    second = await call<number>("create_store_profile", { name: "二号店" });
    await call("switch_store_profile", { id: second });
    const [tanaka] = await seed("二号店", ["田中"]);
    expect(tanaka).toBe(people.sato);
    await rest(tanaka, 1);
    await call("make_shift", { year, month });
    await rest(tanaka, 20);
    await call("switch_store_profile", { id: 1 });

    browser = await openPage(server);
    page().on("request", (r) => {
      const name = r.url().match(/\/invoke\/(\w+)$/)?.[1];
      if (name && Object.values(command).includes(name)) sent.push(name);
    });
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it.each<[Asked, Asked]>([
    ["switch", "restore"],
    ["switch", "monthCopy"],
    ["switch", "make"],
    ["restore", "switch"],
  ])("%s, then a press toward %s while the first waits: it reaches nothing, and each store holds what the first alone makes", async (first, then) => {
    await call("switch_store_profile", { id: 1 });
    const before = { main: await storeState(1), second: await storeState(second) };
    await page().reload();
    await page().locator(`[data-cell="${people.sato}#0"]`).waitFor();
    sent.length = 0;

    // Three changes while saves are slow: the first is held on its way, the others wait their turn.
    const held = await holdCommands(page(), (name) => name === "set_assignment");
    const days = [10, 11, 12];
    for (const day of days) {
      await page().locator(`[data-cell="${people.sato}#${day}"]`).click();
      await page().locator("[data-screen=cell-popover]").getByRole("button", { name: T.popover.makeRest }).click();
    }
    await expect.poll(() => held.names()).toEqual(["set_assignment"]);

    let waiting: Locator;
    if (first === "restore") {
      // The restore's question takes no press while the changes before it are on their way: the
      // restore has not begun.
      await tab(T.nav.settings);
      await page().locator("li", { hasText: copyTime }).getByRole("button", { name: T.backup.autoRestore }).click();
      waiting = page().getByRole("dialog", { name: T.backup.confirmTitle });
      await expect.poll(() => waiting.getAttribute("aria-disabled")).toBe("true");
    } else {
      await askSwitch();
      waiting = status();
      await expect.poll(() => status().innerText()).toContain(T.change.savingBeforeReplacing(T.change.replacements[first].will));
    }
    await takesNothingBeneath(page(), waiting, firstPress[then]());
    await page().evaluate(() => document.fonts.ready);
    await screenshot(page(), `one-replacement-${first}-then-${then}`);
    expect(sent).toEqual([]);

    await page().evaluate(() => ((window as unknown as { before: boolean }).before = true));
    await held.open();
    if (first === "restore") await waiting.getByRole("button", { name: T.backup.confirmYes }).click();
    // The page starts over once the first has run.
    await expect
      .poll(() => page().evaluate(() => (window as unknown as { before?: boolean }).before ?? false), { timeout: 30_000 })
      .toBe(false);
    expect(sent).toEqual([command[first]]);
    await expect.poll(openStore).toBe(first === "switch" ? "二号店" : "本店");

    const after = { main: await storeState(1), second: await storeState(second) };
    // The second store is as it was: not restored over, its copy not put back, its month not made.
    expect(after.second).toEqual(before.second);
    const changed = days.map((day) => [people.sato, dateText(year, month, day + 1), "rest", ""].join("|"));
    if (first === "switch") {
      expect(after.main.staff).toEqual(before.main.staff);
      expect(after.main.shifts).toEqual(expect.arrayContaining(changed));
    } else {
      // 本店 is its copy again: 高橋, added after it, is gone, and the bar names each store once.
      expect(after.main).toMatchObject({ name: "本店", staff: ["佐藤", "鈴木"] });
      expect(await bar().getByRole("button").allInnerTexts()).toEqual(expect.arrayContaining(["本店", "二号店"]));
      // Asked alone, the switch goes.
      await askSwitch();
      await expect.poll(openStore).toBe("二号店");
    }
  });
});
