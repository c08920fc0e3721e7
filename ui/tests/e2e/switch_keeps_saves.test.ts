import type { Locator } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { callNative } from "./companySetup";
import { openPage, startServer, type Browser, type Server } from "./harness";
import { holdCommands } from "./heldCommands";
import { takesNothingBeneath } from "./modalChecks";
import { seedOpenStore } from "./seedStore";
import { holdStoreFile, readStore, storeFile } from "./storeFiles";

// A value typed on a screen of 本店 just before the user goes to 二号店, while another program holds
// 二号店's store file, so that the switch runs for as long as it holds it. Whatever the value's way
// (saved as its field is left, asked about, dropped with the screen it was typed on), it never
// reaches 二号店's file; and while the switch runs, the page beneath takes nothing and the line on
// top says why.
describe("a value typed on a screen as the store is switched", () => {
  let server: Server;
  let browser: Browser;
  let second = 0;
  const page = () => browser.page;
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const bar = () => page().locator("[data-store-switcher]");
  const openStore = () => bar().locator("[aria-pressed=true]").innerText();
  const question = () => page().getByRole("dialog", { name: T.change.goOnTitle });
  const tab = (name: string) => page().getByRole("tab", { name });
  const switches: string[] = [];

  // Where the user types, and what becomes of it. The store bar stands beside the set-up's steps;
  // from every other screen the way to it is the shift table's tab.
  interface TypedCase {
    // 9: 本店 is set up; else the step of its set-up that is shown.
    setupStep: number;
    // Opens the screen and types, the focus left in the field.
    type: () => Promise<void>;
    // The save that the press leading away from the field sends, held until the page says it waits for it.
    sentAsLeft?: string;
    // What the question names where one asks before the value is let go.
    asks: string | null;
    // Where the value ends up: in 本店, or nowhere.
    storedIn: "本店" | "nowhere";
    // What a store file holds of what was typed.
    read: (file: string) => string[];
    typed: string;
    // A control of the page beneath the line that tells of the switch.
    beneath: () => Locator;
  }

  const patternNames = (file: string) => readStore(file, "SELECT name FROM shift_pattern ORDER BY id");
  const storeName = (file: string) => readStore(file, "SELECT name FROM store");
  const nightFrom = (file: string) => readStore(file, "SELECT value FROM legal_setting WHERE key = 'night_from_min'");
  const conditions = async () => {
    await tab(T.nav.conditions).click();
    await page().locator("[data-screen=conditions]").getByText(T.conditions.intro).waitFor();
  };

  const cases: [string, TypedCase][] = [
    [
      "a pattern's name on シフトの条件, saved into 本店 as the field is left",
      {
        setupStep: 9,
        type: async () => {
          await conditions();
          await page().getByLabel(`${T.conditions.colName} 1`, { exact: true }).fill("夕方番");
        },
        asks: null,
        storedIn: "本店",
        read: patternNames,
        typed: "夕方番",
        beneath: () => tab(T.nav.conditions),
      },
    ],
    [
      "お店のこと's name on シフトの条件, its save not pressed, dropped with the screen",
      {
        setupStep: 9,
        type: async () => {
          await conditions();
          await page().getByRole("region", { name: T.conditions.storeTitle }).getByLabel(T.conditions.storeName, { exact: true }).fill("本店 改");
        },
        asks: null,
        storedIn: "nowhere",
        read: storeName,
        typed: "本店 改",
        beneath: () => tab(T.nav.staff),
      },
    ],
    [
      "設定's night hours, their save not pressed, asked about as the screen is left",
      {
        setupStep: 9,
        type: async () => {
          await tab(T.nav.settings).click();
          await page().getByLabel(T.settings.nightTitle + " はじまり", { exact: true }).fill("21:00");
        },
        asks: T.settings.nightTitle,
        storedIn: "nowhere",
        read: nightFrom,
        typed: "1260",
        beneath: () => tab(T.nav.settings),
      },
    ],
    [
      "a pattern's name in 本店's set-up, saved into 本店 as the store bar is pressed",
      {
        setupStep: 2,
        type: async () => {
          const field = page().locator("[data-screen=setup]").getByLabel(`通し ${T.conditions.colName}`, { exact: true });
          await field.fill("朝番");
        },
        sentAsLeft: "save_pattern",
        asks: null,
        storedIn: "本店",
        read: patternNames,
        typed: "朝番",
        beneath: () => page().locator("[data-screen=setup]").getByLabel(`遅番 ${T.conditions.colName}`, { exact: true }),
      },
    ],
    [
      "お店のこと's name in 本店's set-up, asked about at the switch",
      {
        setupStep: 1,
        type: async () => {
          await page().locator("[data-screen=setup]").getByPlaceholder(T.setup.storeNamePlaceholder).fill("本店 改");
        },
        asks: T.conditions.storeTitle,
        storedIn: "nowhere",
        read: storeName,
        typed: "本店 改",
        beneath: () => page().locator("[data-screen=setup]").getByPlaceholder(T.setup.storeNamePlaceholder),
      },
    ],
  ];

  beforeAll(async () => {
    server = await startServer();
    await seedOpenStore(server, "本店", ["佐藤"]);
    second = await call<number>("create_store_profile", { name: "二号店" });
    await call("switch_store_profile", { id: second });
    await seedOpenStore(server, "二号店", ["田中"]);
    await call("switch_store_profile", { id: 1 });
    browser = await openPage(server);
    page().on("request", (r) => r.url().endsWith("/invoke/switch_store_profile") && switches.push(r.url()));
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it.for(cases)("%s, never reaches 二号店", async ([, c]) => {
    await call("switch_store_profile", { id: 1 });
    await call("set_setup_step", { step: c.setupStep });
    await page().reload();
    await expect.poll(openStore).toBe("本店");
    const pastSetUp = c.setupStep === 9;
    if (pastSetUp) await expect.poll(() => tab(T.nav.shift).getAttribute("aria-selected")).toBe("true");
    else await expect.poll(() => page().locator("[data-screen=setup]").getAttribute("data-step")).toBe(String(c.setupStep));
    switches.length = 0;
    const main = storeFile(server.dataDir, 1);
    const other = storeFile(server.dataDir, second);
    const before = { main: c.read(main), other: c.read(other) };
    expect(before.main).not.toContain(c.typed);

    await c.type();
    const held = c.sentAsLeft === undefined ? null : await holdCommands(page(), (name) => name === c.sentAsLeft);
    const answer = async (go: string) => {
      await expect.poll(() => question().innerText()).toContain(c.asks!);
      await question().getByRole("button", { name: T.change.goOn(go) }).click();
      await expect.poll(() => question().count()).toBe(0);
    };
    // Past the set-up, the way to the store bar is the shift table's tab, which leaves the screen.
    if (pastSetUp) {
      await tab(T.nav.shift).click();
      if (c.asks !== null) await answer(T.change.leaving.tab);
      await expect.poll(() => tab(T.nav.shift).getAttribute("aria-selected")).toBe("true");
    }

    // Held for as long as the checks beneath take, well within the core's wait for a held store.
    const letGo = await holdStoreFile(other);
    try {
      await bar().getByRole("button", { name: "二号店" }).click();
      if (!pastSetUp && c.asks !== null) await answer(T.change.replacements.switch.go);
      const status = page().locator("[data-replacing=switch]");
      if (held !== null) {
        // The field was left as the bar was pressed: its save goes to 本店 first, and the switch waits for it.
        await expect.poll(() => status.getByRole("status").innerText()).toContain(T.change.savingBeforeReplacing(T.change.replacements.switch.will));
        expect(held.names()).toEqual([c.sentAsLeft]);
        expect(switches).toEqual([]);
        await held.open();
      }
      const running = T.change.replacingNow(T.change.replacements.switch.doing);
      await expect.poll(() => status.getByRole("status").innerText()).toBe(running);
      expect(await page().getByRole("dialog", { name: running }).count()).toBe(1);
      await takesNothingBeneath(page(), status, c.beneath());
      // The switch was sent, and the page stays covered while it waits for the other program.
      expect(switches).toHaveLength(1);
      expect(await status.getByRole("status").innerText()).toBe(running);
    } finally {
      await letGo();
    }
    await expect.poll(openStore, { timeout: 30_000 }).toBe("二号店");
    expect(switches).toHaveLength(1);

    // As the files lie: 二号店's as it was, 本店's with the value where it was saved.
    expect(c.read(other)).toEqual(before.other);
    const after = c.read(main);
    if (c.storedIn === "本店") expect(after).toContain(c.typed);
    else expect(after).toEqual(before.main);
  });
});
