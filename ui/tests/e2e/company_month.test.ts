import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CT } from "../../src/dictionary/company";
import type { Role, ShiftPattern } from "../../src/frame/records";
import { dateText, daysInMonth, defaultMonth } from "../../src/frame/time";
import type { CompanyView } from "../../src/screens/company/types";
import { callNative, collectProblems, seedTwoStores, shootBothSizes } from "./companySetup";
import { openPage, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

const { year, month } = defaultMonth;
const day3 = dateText(year, month, 3);
// "従業員ID,氏名" in Shift_JIS, the encoding the attendance service writes its templates in.
const TEMPLATE_HEAD = Buffer.from("8f5d8bc688f549442c8e8196bc", "hex");

// A month of company work on the screens: generating, fixing, wishes, actual records, merging people,
// adding a store and the two exports, against the native core.
describe("company month", () => {
  let server: Server;
  let browser: Browser;
  let files: string;
  const problems: string[] = [];
  const page = () => browser.page;
  const button = (name: string) => page().getByRole("button", { name, exact: true });

  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const op = <R = CompanyView>(name: string, payload: unknown = {}, revision: number | null = null) =>
    call<R>("company_command", { op: name, year, month, payload, revision });
  const snapshot = () => op("snapshot");
  const person = async (name: string) => (await snapshot()).people.find((p) => p.staff.name === name)!;

  async function dialogAnswers(answers: (string | null)[]) {
    const reply = await fetch(new URL("__test/dialog-answers", server.url), { method: "POST", body: JSON.stringify(answers) });
    expect(reply.ok).toBe(true);
  }

  beforeAll(async () => {
    files = mkdtempSync(join(tmpdir(), "harvo-company-files-"));
    server = await startServer();
    await seedTwoStores(server, async () => {
      const hall = (await call<Role[]>("list_roles")).find((r) => r.name === "ホール")!;
      const early = (await call<ShiftPattern[]>("list_patterns"))[0];
      await call("save_needs", { dayKind: "normal", cells: [{ roleId: hall.id, patternId: early.id, count: 1 }] });
      return [hall.id];
    });
    await call("company_enable");
    browser = await openPage(server, SIZES.normal);
    collectProblems(page(), problems);
    await page().locator("[data-screen=company] nav").waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  it("generates the month for the selected stores and fixes it", async () => {
    await button(CT.frame.generate).click();
    const confirm = page().getByRole("dialog", { name: CT.frame.generateTitle });
    await confirm.getByRole("button", { name: CT.frame.confirmRun }).click();
    await expect.poll(() => confirm.count()).toBe(0);
    const made = (await snapshot()).duties;
    expect(made.length).toBeGreaterThan(0);
    expect(made.some((d) => !d.locked)).toBe(true);
    await expect.poll(() => page().getByRole("button", { name: /の勤務$/ }).filter({ hasText: "9:00–" }).count()).toBeGreaterThan(0);
    await shootBothSizes(page(), "company-generated");

    await page().getByText(CT.frame.lockCard).click();
    await button(CT.frame.lockMonth).click();
    await expect.poll(async () => (await snapshot()).duties.every((d) => d.locked)).toBe(true);
  });

  it("copies the month before, telling how it went, and removes a duty from its day", async () => {
    await button(CT.frame.carry).click();
    await page().getByRole("dialog", { name: CT.frame.carryTitle }).getByRole("button", { name: CT.frame.confirmRun }).click();
    await expect.poll(() => page().getByRole("status").count()).toBe(1);
    expect((await page().getByRole("status").textContent())!.length).toBeGreaterThan(0);

    const before = (await snapshot()).duties;
    const yamada = await person("山田 花子");
    const target = before.find((d) => d.personId === yamada.staff.id)!;
    const store = (await snapshot()).stores.find((s) => s.id === target.storeId)!;
    await page().getByRole("button", { name: "山田 花子" + target.date + store.name + "の勤務" }).click();
    const day = page().getByRole("dialog", { name: CT.board.dayLabel });
    await day.getByRole("button", { name: CT.board.removeDuty }).first().click();
    await expect.poll(() => day.getByText(CT.board.noDuties).count()).toBe(1);
    const after = (await snapshot()).duties;
    expect(after.map((d) => d.id)).toEqual(before.filter((d) => d.id !== target.id).map((d) => d.id));
    await day.getByRole("button", { name: CT.board.close }).click();
  });

  it("sets a must-rest wish from the people view's day dialog", async () => {
    await button(CT.frame.tabs.people).click();
    await expect.poll(() => page().getByRole("heading", { name: CT.board.headingPeople }).count()).toBe(1);
    await screenshot(page(), "company-people-1366x800");
    await page().getByRole("button", { name: "佐藤 太郎" + day3 + CT.board.allStores + "の勤務" }).click();
    const day = page().getByRole("dialog", { name: CT.board.dayLabel });
    await day.getByRole("button", { name: CT.board.wishMust }).click();
    await expect.poll(() => day.getByText(CT.board.wishMust, { exact: true }).count()).toBe(2);
    const sato = await person("佐藤 太郎");
    expect((await snapshot()).wishes).toContainEqual({ staffId: sato.staff.id, date: day3, kind: "must_rest", fromMin: null, toMin: null });
    await screenshot(page(), "company-people-day-1366x800");
    await day.getByRole("button", { name: CT.board.close }).click();
  });

  it("records an absence for a day in all stores and goes back to the plan", async () => {
    await button(CT.frame.tabs.records).click();
    const cell = page().getByRole("button", { name: "山田 花子" + day3 + CT.records.allStores + "の実績" });
    await cell.click();
    const editor = page().getByRole("dialog", { name: CT.records.editorLabel });
    await editor.getByRole("button", { name: CT.records.absent }).click();
    await expect.poll(() => editor.getByText(CT.records.noRows).count()).toBe(1);
    await screenshot(page(), "company-actual-1366x800");
    await editor.getByRole("button", { name: CT.records.save }).click();
    await expect.poll(() => editor.count()).toBe(0);
    await expect.poll(() => cell.textContent()).toContain(CT.records.noWork);
    expect(await cell.textContent()).toContain(CT.records.recorded);

    await cell.click();
    await editor.getByRole("button", { name: CT.records.backToPlan }).click();
    await expect.poll(() => editor.count()).toBe(0);
    await expect.poll(() => cell.textContent()).not.toContain(CT.records.recorded);
  });

  it("shows the month's cost by store and person and sets a person's wage in whole yen", async () => {
    await button(CT.records.costButton).click();
    const report = page().getByRole("dialog", { name: CT.cost.reportLabel });
    await expect.poll(() => report.getByRole("row").filter({ hasText: "本店" }).count()).toBe(1);
    expect(await report.getByRole("row").filter({ hasText: "本店" }).textContent()).not.toContain("0時間");
    await report.getByRole("button", { name: CT.cost.viewPeople }).click();
    await expect.poll(() => report.getByRole("row").filter({ hasText: "山田 花子" }).count()).toBe(1);
    await screenshot(page(), "company-cost-people-1366x800");
    await report.getByRole("button", { name: CT.cost.viewWages }).click();
    await report.getByRole("button", { name: CT.cost.editLabel("山田 花子") }).click();
    const wage = page().getByRole("dialog", { name: CT.cost.editorLabel });
    await wage.getByLabel(CT.cost.hourly + CT.cost.yenSuffix).fill("1,000");
    await wage.getByRole("button", { name: CT.cost.save }).click();
    await expect.poll(() => wage.getByRole("alert").textContent()).toBe(CT.cost.wholeYen(CT.cost.hourly));
    await wage.getByLabel(CT.cost.hourly + CT.cost.yenSuffix).fill("1200");
    await wage.getByRole("button", { name: CT.cost.save }).click();
    await expect.poll(() => wage.count()).toBe(0);
    expect((await person("山田 花子")).staff.hourlyWage).toBe(1200);
    await expect.poll(() => report.getByRole("row").filter({ hasText: "山田 花子" }).textContent()).toContain("1,200円");
    await report.getByRole("button", { name: CT.cost.close }).click();
  });

  it("merges two registrations of one person and adds a store copied from another", async () => {
    await button(CT.frame.tabs.staff).click();
    await button(CT.staff.merge).click();
    const merge = page().getByRole("dialog", { name: CT.staff.mergeLabel });
    const submit = merge.getByRole("button", { name: CT.staff.mergeSubmit });
    expect(await submit.isDisabled()).toBe(true);
    await merge.getByLabel(CT.staff.mergeKeep).selectOption({ label: CT.staff.mergeOption("佐藤 太郎", "本店") });
    await merge.getByLabel(CT.staff.mergeRemove).selectOption({ label: CT.staff.mergeOption("鈴木 一郎", "駅前店") });
    await submit.click();
    await expect.poll(() => merge.count()).toBe(0);
    const names = (await snapshot()).people.map((p) => p.staff.name);
    expect(names).toContain("佐藤 太郎");
    expect(names).not.toContain("鈴木 一郎");

    await button(CT.frame.tabs.stores).click();
    await button(CT.frame.addStore).click();
    const add = page().getByRole("dialog", { name: CT.frame.addTitle });
    await add.getByLabel(CT.frame.addName).fill("南口店");
    await add.getByLabel(CT.frame.addTemplate).selectOption({ label: "本店" });
    await add.getByRole("button", { name: CT.frame.addSubmit }).click();
    await expect.poll(() => add.count()).toBe(0);
    expect((await snapshot()).stores.map((s) => s.name)).toEqual(["本店", "駅前店", "南口店"]);
    await expect.poll(() => page().getByRole("checkbox", { name: "南口店" }).count()).toBe(1);
  });

  it("saves the month as a PDF and fills a jinjer template once every person has an id", async () => {
    const pdf = join(files, "会社.pdf");
    await button(CT.frame.print).click();
    const print = page().getByRole("dialog", { name: CT.output.printLabel });
    await expect.poll(() => print.locator("svg").count()).toBeGreaterThan(0);
    await dialogAnswers([pdf]);
    await print.getByRole("button", { name: CT.output.savePdf }).click();
    await expect.poll(() => print.getByText(CT.output.pdfSaved).count()).toBe(1);
    expect(readFileSync(pdf).subarray(0, 5).toString()).toBe("%PDF-");
    await print.getByRole("button", { name: CT.output.close }).click();

    const view = await snapshot();
    const ids = new Map(view.people.map((p, i) => [p.staff.id, "E00" + (i + 1)]));
    const length = daysInMonth(year, month);
    const days = Array.from({ length }, (_, i) => i + 1).join(",");
    const rows = [...ids.values()].map((id) => id + "," + ",".repeat(length)).join("\r\n");
    const template = join(files, "template.csv");
    writeFileSync(template, Buffer.concat([TEMPLATE_HEAD, Buffer.from("," + days + "\r\n" + rows + "\r\n")]));

    await button(CT.frame.jinjer).click();
    const jinjer = page().getByRole("dialog", { name: CT.output.jinjerLabel });
    await jinjer.getByLabel(CT.output.jinjerStore).selectOption({ label: "本店" });
    await expect.poll(() => jinjer.getByText(CT.output.missingIds).count()).toBe(1);
    await dialogAnswers([template]);
    await jinjer.getByRole("button", { name: CT.output.chooseTemplate }).click();
    await expect.poll(() => jinjer.getByText(template).count()).toBe(1);
    expect(await jinjer.getByRole("button", { name: CT.output.saveCsv }).isDisabled()).toBe(true);
    await jinjer.getByRole("button", { name: CT.output.close }).click();

    const policy = {
      ...view.planningPolicy,
      people: view.people.map((p) => ({ personId: p.staff.id, grade: "unspecified", canClean: false, canClose: false, jinjerId: ids.get(p.staff.id) })),
    };
    await op("planning_policy", { policy }, view.revision);
    // The screen learns of the change when it loads again, as after any other outside change.
    await button(CT.frame.tabs.people).click();
    await button(CT.frame.jinjer).click();
    await jinjer.getByLabel(CT.output.jinjerStore).selectOption({ label: "本店" });
    await dialogAnswers([template]);
    await jinjer.getByRole("button", { name: CT.output.chooseTemplate }).click();
    // The template's answer must be taken before the save's answer is set, or the save's replaces it.
    await expect.poll(() => jinjer.getByText(template).count()).toBe(1);
    await expect.poll(() => jinjer.getByRole("button", { name: CT.output.saveCsv }).isEnabled()).toBe(true);
    const out = join(files, "ジンジャー.csv");
    await dialogAnswers([out]);
    await jinjer.getByRole("button", { name: CT.output.saveCsv }).click();
    await expect.poll(() => jinjer.getByText(CT.output.csvSaved).count()).toBe(1);
    expect(existsSync(out)).toBe(true);
    const text = new TextDecoder("shift_jis").decode(readFileSync(out));
    expect(text.split("\r\n")[0]).toContain("従業員ID");
    await screenshot(page(), "company-jinjer-1366x800");
    await jinjer.getByRole("button", { name: CT.output.close }).click();

    // Merging left 佐藤 太郎 with duties at both stores on the same days: the issues tab lists them.
    await page().getByRole("button", { name: new RegExp("^" + CT.frame.tabs.issues) }).click();
    await expect.poll(() => page().getByText(CT.frame.issueConstraint, { exact: true }).count()).toBeGreaterThan(0);
    await shootBothSizes(page(), "company-issues");
  });

  it("ran every step above without a script error", () => {
    expect(problems).toEqual([]);
  });
});
