import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import type { NeedCell, Role, ShiftPattern, Store } from "../../src/frame/records";
import { invokeInPage, openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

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
