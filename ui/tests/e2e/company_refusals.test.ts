import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { CT } from "../../src/dictionary/company";
import type { CompanyView } from "../../src/screens/company/types";
import { dateText, defaultMonth } from "../../src/frame/time";
import { callNative, collectProblems, seedTwoStores } from "./companySetup";
import type { Request } from "playwright-core";
import { openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// What the company screens show when the native core refuses: a change made elsewhere meanwhile, a
// night window it does not accept, a wrong cost PIN. Each refusal must leave the document as it was
// and tell the user the core's own reason where the user acted.
const { year, month } = defaultMonth;
// The core's own sentence for a kept version that is no document it can read.
const UNUSABLE_ENTRY = "その控えは中身を読み込めないため、使えません";
const day3 = dateText(year, month, 3);

describe("company screens when the core refuses", () => {
  let server: Server;
  let browser: Browser;
  const problems: string[] = [];
  const page = () => browser.page;
  const button = (name: string) => page().getByRole("button", { name, exact: true });
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const command = <R = unknown>(op: string, payload: unknown, revision: number | null) =>
    call<R>("company_command", { op, year, month, payload, revision });
  const snapshot = () => command<CompanyView>("snapshot", {}, null);
  const footer = () => page().locator("[data-screen=company] footer").textContent();
  // A tab change reads the document again; wait for that answer before acting on the new tab.
  // The issues tab's label ends with the number of issues, so it is matched by its start.
  const openTab = async (name: string) => {
    const read = page().waitForResponse((r) => r.url().includes("company_command") && (r.request().postData() ?? "").includes('"op":"snapshot"'));
    await page().getByRole("button", { name: new RegExp("^" + name + "( [0-9]+)?$") }).click();
    await read;
  };

  beforeAll(async () => {
    server = await startServer();
    await seedTwoStores(server, async () => {
      await call("save_pattern", { pattern: { id: null, name: "早番", startMin: 540, endMin: 1020, breakMin: 60 } });
      return [];
    });
    await call("company_enable");
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
    collectProblems(page(), problems);
    await page().goto(server.url);
    await page().locator("[data-screen=company] nav").waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("refuses an operation made from a stale screen, keeps the document, and works again after a reload", async () => {
    await expect.poll(() => page().getByRole("checkbox", { name: "駅前店" }).isChecked()).toBe(true);
    const before = await snapshot();
    // Someone else changes the document: the screen still holds the older revision.
    await command("lock_month", { storeIds: before.stores.map((s) => s.id), locked: true }, before.revision);

    const addDuty = async () => {
      await page().getByRole("button", { name: "山田 花子" + day3 + "本店の勤務" }).click();
      const day = page().getByRole("dialog", { name: CT.board.dayLabel });
      await day.getByRole("button", { name: CT.board.addDuty }).click();
      const editor = page().getByRole("dialog", { name: CT.board.editorLabel });
      await editor.getByLabel(CT.board.pattern).selectOption({ label: "早番（9:00〜17:00）" });
      await editor.getByRole("button", { name: CT.board.save }).click();
      return { day, editor };
    };

    const first = await addDuty();
    await expect.poll(() => first.editor.getByRole("alert").textContent()).toContain("別の操作で内容が変わりました");
    expect((await snapshot()).duties).toEqual([]);
    // The refused duty is held: leaving the editor asks first.
    await first.editor.getByRole("button", { name: CT.board.back }).click();
    const asked = page().getByRole("dialog", { name: T.confirm.title });
    await expect.poll(() => asked.getByText(T.check.refusedDiscard).count()).toBe(1);
    await asked.getByRole("button", { name: T.confirm.close }).click();
    await first.day.getByRole("button", { name: CT.board.close }).click();
    // The frame shows the same refusal at the top until the user reads the document again.
    expect(await page().locator("main [role=alert]").first().textContent()).toContain("別の操作で内容が変わりました");
    await screenshot(page(), "company-stale-1366x800");

    await openTab(CT.frame.tabs.people);
    expect(await page().locator("main [role=alert]").count()).toBe(0);
    await openTab(CT.frame.tabs.stores);
    const second = await addDuty();
    await expect.poll(() => second.editor.count()).toBe(0);
    await second.day.getByRole("button", { name: CT.board.close }).click();
    const after = await snapshot();
    expect(after.duties.map((d) => [d.date, d.label])).toEqual([[day3, "早番"]]);
    expect(after.revision).toBe(before.revision + 2);
  });

  it("keeps a night window the core does not accept unsaved, with the core's reason, until it is put back", async () => {
    await openTab(CT.frame.tabs.settings);
    const from = page().getByLabel(CT.storeSettings.nightFromLabel);
    await expect.poll(() => from.inputValue()).toBe("22:00");
    const revision = (await snapshot()).revision;
    // 25:00 reads as a time (hours up to 47) but starts no night the core accepts.
    await from.fill("25:00");
    await expect.poll(footer).toContain(CT.frame.footCost);
    await button(CT.storeSettings.nightSave).click();
    const card = page().getByRole("region", { name: CT.storeSettings.costTitle("本店") });
    await expect.poll(() => card.getByRole("alert").textContent()).toBe("夜の勤務とみなす時間を確認してください");
    expect(await card.getByRole("status").count()).toBe(0);
    expect((await snapshot()).revision).toBe(revision);
    // Leaving with the refused text still typed in is refused too.
    await button(CT.frame.tabs.stores).click();
    await expect.poll(() => page().getByRole("alert").filter({ hasText: CT.frame.refuseCost }).count()).toBe(1);

    await button(CT.storeSettings.nightBack).click();
    expect(await from.inputValue()).toBe("22:00");
    await expect.poll(footer).toContain(CT.frame.footSaved);
  });

  it("tells a wrong cost PIN in the PIN dialog and asks it again, and the right PIN opens the figures", async () => {
    await page().getByLabel(CT.storeSettings.pinField).fill("2580");
    await button(CT.storeSettings.pinApply).click();
    await expect.poll(() => page().getByText(CT.storeSettings.pinDone).count()).toBe(1);

    await openTab(CT.frame.tabs.records);
    await button(CT.records.lockMark + CT.records.costButton).click();
    const pins = page().getByRole("dialog", { name: CT.cost.pinLabel });
    const field = pins.getByLabel(CT.cost.pinField("本店"));
    const report = page().getByRole("dialog", { name: CT.cost.reportLabel });
    let reads = 0;
    const counting = (r: Request) => {
      if (r.url().includes("company_command") && (r.postData() ?? "").includes('"op":"cost_report"')) reads++;
    };
    page().on("request", counting);
    // Told in the core's words where the PIN was typed, the field emptied for it, and no report.
    for (const wrong of ["0000", "1234"]) {
      await field.fill(wrong);
      await pins.getByRole("button", { name: CT.cost.pinOpen }).click();
      await expect.poll(() => pins.getByRole("alert").innerText()).toBe("本店の暗証番号を確認してください");
      expect(await field.inputValue()).toBe("");
      expect(await report.count()).toBe(0);
    }
    await screenshot(page(), "company-wrong-pin-1366x800");

    // The right PIN opens the figures at once: the report it was checked with, read once.
    const before = reads;
    await field.fill("2580");
    await pins.getByRole("button", { name: CT.cost.pinOpen }).click();
    await expect.poll(() => report.getByRole("button", { name: CT.cost.viewStores }).count()).toBe(1);
    expect(await pins.count()).toBe(0);
    expect(await report.locator("[data-load-failed]").count()).toBe(0);
    expect(reads - before).toBe(1);
    page().off("request", counting);
    await report.getByRole("button", { name: CT.cost.close }).click();
  });

  it("moves the month with the arrows, and keeps it while the help conditions are unsaved", async () => {
    const next = month === 12 ? { y: year + 1, m: 1 } : { y: year, m: month + 1 };
    const toolbarMonth = (y: number, m: number) => page().getByText(CT.frame.monthText(y, m), { exact: true });
    const arrow = async (label: string, y: number, m: number) => {
      const read = page().waitForResponse((r) => (r.request().postData() ?? "").includes(`"op":"snapshot","year":${y},"month":${m},`));
      await page().getByRole("button", { name: label, exact: true }).click();
      await read;
    };
    await openTab(CT.frame.tabs.stores);
    await arrow(CT.frame.nextMonth, next.y, next.m);
    await expect.poll(() => toolbarMonth(next.y, next.m).count()).toBe(1);
    await expect.poll(() => page().getByRole("button", { name: "山田 花子" + dateText(next.y, next.m, 3) + "本店の勤務" }).count()).toBe(1);
    // The duty added this month stays in this month.
    expect(await page().getByRole("button", { name: "山田 花子" + dateText(next.y, next.m, 3) + "本店の勤務" }).textContent()).not.toContain("早番");

    await openTab(CT.frame.tabs.help);
    await page().getByLabel(CT.help.defaultTravel).fill("45");
    await page().getByRole("button", { name: CT.frame.prevMonth, exact: true }).click();
    await expect.poll(() => page().getByRole("alert").filter({ hasText: CT.frame.refuseHelpMonth }).count()).toBe(1);
    expect(await toolbarMonth(next.y, next.m).count()).toBe(1);

    await button(CT.help.revert).click();
    await arrow(CT.frame.prevMonth, year, month);
    await expect.poll(() => toolbarMonth(year, month).count()).toBe(1);
    await openTab(CT.frame.tabs.stores);
    await expect.poll(() => page().getByRole("button", { name: "山田 花子" + day3 + "本店の勤務" }).textContent()).toContain("早番");
  });

  it("holds the tab, the month and the store while a member store's scheduling rules are unsaved, then saves them into the document", async () => {
    await openTab(CT.frame.tabs.conditions);
    const monday = page().getByLabel("月曜");
    await monday.waitFor();
    const before = await snapshot();
    await monday.selectOption("own");
    await expect.poll(() => page().getByText("変更はまだ保存されていません").count()).toBe(1);

    const refused = (text: string) => page().getByRole("alert").filter({ hasText: text });
    await page().getByLabel(CT.storeSettings.storeLabel).selectOption({ label: "駅前店" });
    await expect.poll(() => refused(CT.storeSettings.refuseStore).count()).toBe(1);
    expect(await page().getByLabel(CT.storeSettings.storeLabel).inputValue()).toBe(String(before.stores[0].id));
    await button(CT.frame.tabs.stores).click();
    await expect.poll(() => refused(CT.frame.refuseConditionsTab).count()).toBe(1);
    await page().getByRole("button", { name: CT.frame.nextMonth, exact: true }).click();
    await expect.poll(() => refused(CT.frame.refuseConditionsMonth).count()).toBe(1);
    expect(await page().getByText(CT.frame.monthText(year, month), { exact: true }).count()).toBe(1);

    // The single-store save goes to the chosen member store of the document.
    await button("この条件を保存").click();
    await expect.poll(() => page().getByText("変更はまだ保存されていません").count()).toBe(0);
    const after = await snapshot();
    expect(after.revision).toBe(before.revision + 1);
    expect(after.stores[0].rules.openingHours).not.toEqual(before.stores[0].rules.openingHours);
    expect(after.stores[1].rules).toEqual(before.stores[1].rules);
    await openTab(CT.frame.tabs.stores);
    expect(await page().locator("main [role=alert]").count()).toBe(0);
  });

  it("acts on the chosen stores only: no store chosen holds the month's tools, and a reload chooses the first stores again", async () => {
    const store = (name: string) => page().getByRole("checkbox", { name, exact: true });
    const tools = [CT.frame.carry, CT.frame.jinjer, CT.frame.print, CT.frame.generate];
    await store("本店").uncheck();
    await store("駅前店").uncheck();
    for (const name of tools) expect(await button(name).isDisabled()).toBe(true);
    await page().getByText(CT.frame.lockCard, { exact: true }).click();
    expect(await button(CT.frame.lockMonth).isDisabled()).toBe(true);
    expect(await button(CT.frame.unlockMonth).isDisabled()).toBe(true);
    expect(await button(CT.frame.undo).isDisabled()).toBe(false);

    await openTab(CT.frame.tabs.issues);
    await expect.poll(() => store("駅前店").isChecked()).toBe(true);
    expect(await store("本店").isChecked()).toBe(true);
    for (const name of tools) expect(await button(name).isDisabled()).toBe(false);
    // Every day of the month falls short at both stores; leaving one out leaves its shortages out.
    const issues = page().getByRole("region", { name: CT.frame.issuesHeading }).locator("li");
    await expect.poll(() => issues.filter({ hasText: "駅前店" }).count()).toBeGreaterThan(0);
    await store("駅前店").uncheck();
    await expect.poll(() => issues.filter({ hasText: "駅前店" }).count()).toBe(0);
    expect(await issues.filter({ hasText: "本店" }).count()).toBeGreaterThan(0);
    await store("駅前店").check();
  });

  it("tells a kept version that cannot be read for what it is, and keeps the document", async () => {
    const before = await snapshot();
    // A restored copy brings the history as it was written there: here its newest entry is no
    // company document.
    execFileSync("sqlite3", [
      join(server.dataDir, "shift.db"),
      "UPDATE company_history SET body = '[0,0,0]' WHERE id = (SELECT MAX(id) FROM company_history)",
    ]);
    await button(CT.frame.undo).click();
    await page().getByRole("dialog", { name: CT.frame.undoTitle }).getByRole("button", { name: CT.frame.confirmRun }).click();
    await expect.poll(() => page().locator("main [role=alert]").first().textContent()).toBe(UNUSABLE_ENTRY);
    expect(await page().getByRole("dialog").count()).toBe(0);
    expect(await snapshot()).toEqual(before);
    await screenshot(page(), "company-unusable-entry-1366x800");
  });

  it("ran every step above without a script error", () => {
    expect(problems).toEqual([]);
  });
});
