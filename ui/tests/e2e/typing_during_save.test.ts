import type { Locator } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { CT } from "../../src/dictionary/company";
import type { CalendarDay, CoverageGroup, Role, ShiftPattern } from "../../src/frame/records";
import { dateText, defaultMonth } from "../../src/frame/time";
import type { CompanyView } from "../../src/screens/company/types";
import { callNative, seedTwoStores } from "./companySetup";
import { holdCommands } from "./heldCommands";
import { openPage, startServer, type Browser, type Page, type Server } from "./harness";

// Forms that save a row when a field is left and then read their list again: typing goes on while
// that save and its reload are held on their way, and nothing typed may be lost or garbled.
describe("first-run setup, the pattern rows", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;

  beforeAll(async () => {
    server = await startServer();
    await callNative(server, "set_setup_step", { step: 2 });
    browser = await openPage(server);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("keeps what is typed in the row being saved and in another row while the save and its reload are on their way", async () => {
    const field = (patternName: string, column: string) => page().getByLabel(`${patternName} ${column}`, { exact: true });
    const seeded = await callNative<ShiftPattern[]>(server, "list_patterns");
    const [early, late, through] = seeded;
    await expect.poll(() => field(through.name, T.conditions.colName).count()).toBe(1);
    const held = await holdCommands(page(), (name) => name === "save_pattern" || name === "list_patterns");

    // Another row holds text it refuses to save: it stays unsaved and must stay shown.
    await field(early.name, T.conditions.colTo).fill("8:00");
    await field(late.name, T.conditions.colFrom).fill("15:00");
    await expect.poll(() => page().getByRole("alert").allInnerTexts()).toEqual([T.check.endBeforeStart]);
    // Leaving the start saves the row; typing goes on in its end while the save is held.
    await page().keyboard.press("Tab");
    await expect.poll(() => held.names()).toEqual(["save_pattern"]);
    await page().keyboard.press("Control+A");
    await page().keyboard.type("23:");
    await held.releaseOne();
    await expect.poll(() => held.names()).toEqual(["list_patterns"]);
    // A change made elsewhere meanwhile shows when the reload has reached the page.
    await callNative(server, "save_pattern", { pattern: { ...through, name: "通し勤務" } });
    await held.releaseOne();
    await expect.poll(() => field("通し勤務", T.conditions.colName).count()).toBe(1);
    await page().keyboard.type("30");

    expect(await field(late.name, T.conditions.colFrom).inputValue()).toBe("15:00");
    expect(await field(late.name, T.conditions.colTo).inputValue()).toBe("23:30");
    expect(await field(early.name, T.conditions.colTo).inputValue()).toBe("8:00");

    // Leaving the end saves what was typed.
    await page().keyboard.press("Tab");
    await held.open();
    await expect
      .poll(async () => (await callNative<ShiftPattern[]>(server, "list_patterns")).find((p) => p.id === late.id))
      .toEqual({ ...late, startMin: 900, endMin: 1410 });
    expect(await field(late.name, T.conditions.colTo).inputValue()).toBe("23:30");
    expect((await callNative<ShiftPattern[]>(server, "list_patterns")).find((p) => p.id === early.id)).toEqual(early);
  });
});

// One form's run: a field is filled and left, which saves its row; while that save and then the
// reload after it are held, typing goes on in `typedInto`; someone else's change, made while the
// reload is held, tells when the reload has reached the page; the typing then goes on.
interface HeldSaveCase {
  form: string;
  save: string;
  reload: string;
  prepare?: () => Promise<unknown>;
  left: () => Locator;
  leftText: string;
  typedInto: () => Locator;
  before: string;
  after: string;
  elsewhere: () => Promise<unknown>;
  landed: () => Promise<unknown>;
  // Saves what was typed into `typedInto`; leaving it unless the form saves by a button.
  finish?: () => Promise<unknown>;
  stored: () => Promise<unknown>;
  want: () => unknown;
}

async function typeThroughHeldSave(page: Page, c: HeldSaveCase) {
  await c.prepare?.();
  const held = await holdCommands(page, (name) => name === c.save || name === c.reload);
  await c.left().fill(c.leftText);
  await c.left().blur();
  await expect.poll(() => held.names()).toEqual([c.save]);
  await c.typedInto().click();
  await page.keyboard.press("Control+A");
  await page.keyboard.type(c.before);
  await held.releaseOne();
  await expect.poll(() => held.names()).toEqual([c.reload]);
  await c.elsewhere();
  await held.releaseOne();
  await c.landed();
  await page.keyboard.type(c.after);
  expect(await c.typedInto().inputValue()).toBe(c.before + c.after);
  await (c.finish ?? (() => c.typedInto().blur()))();
  await held.open();
  await expect.poll(c.stored).toEqual(c.want());
}

describe("the conditions tab's forms", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const { year, month } = defaultMonth;
  let patterns: ShiftPattern[] = [];
  let roles: Role[] = [];
  let groups: CoverageGroup[] = [];

  const card = (title: string) => page().getByRole("region", { name: title, exact: true });
  const days = () => card(T.conditions.calendarTitle).locator("button[data-kind]");
  const groupField = (id: number, label: string) => card(T.conditions.coverageTitle).locator(`[data-group="${id}"]`).getByLabel(label, { exact: true });
  const roleId = (name: string) => roles.find((r) => r.name === name)!.id;

  beforeAll(async () => {
    server = await startServer();
    await call("set_setup_step", { step: 9 });
    await call("save_coverage_group", { group: { id: null, name: "ホール", roleIds: [], normal: 0, busy: 0, quiet: 0 } });
    patterns = await call<ShiftPattern[]>("list_patterns");
    roles = await call<Role[]>("list_roles");
    groups = await call<CoverageGroup[]>("list_coverage_groups");
    browser = await openPage(server);
    await page().getByRole("tab", { name: T.nav.conditions }).click();
    await card(T.conditions.coverageTitle).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  const cases: HeldSaveCase[] = [
    {
      form: "the pattern table",
      save: "save_pattern",
      reload: "list_patterns",
      left: () => page().getByLabel(`${T.conditions.colFrom} 2`, { exact: true }),
      leftText: "15:00",
      typedInto: () => page().getByLabel(`${T.conditions.colName} 3`, { exact: true }),
      before: "終日",
      after: "通し",
      elsewhere: () => call("save_pattern", { pattern: { ...patterns[0], name: "早番X" } }),
      landed: () => expect.poll(() => page().getByLabel(`${T.conditions.colName} 1`, { exact: true }).inputValue()).toBe("早番X"),
      stored: async () => (await call<ShiftPattern[]>("list_patterns")).map((p) => [p.name, p.startMin]),
      want: () => [
        ["早番X", patterns[0].startMin],
        [patterns[1].name, 900],
        ["終日通し", patterns[2].startMin],
      ],
    },
    {
      form: "the role table",
      save: "rename_role",
      reload: "list_roles",
      left: () => page().getByLabel(`${T.roleCard.colName} 店長`, { exact: true }),
      leftText: "マネージャー",
      typedInto: () => page().getByLabel(`${T.roleCard.colName} ホール`, { exact: true }),
      before: "ホー",
      after: "ルスタッフ",
      elsewhere: () => call("rename_role", { id: roleId("キッチン"), name: "調理" }),
      landed: () => expect.poll(() => page().getByLabel(`${T.roleCard.colName} 調理`, { exact: true }).count()).toBe(1),
      stored: async () => (await call<Role[]>("list_roles")).map((r) => r.name),
      want: () => ["マネージャー", "責任者", "ホールスタッフ", "調理"],
    },
    {
      form: "a coverage group, typed into during its own save",
      save: "save_coverage_group",
      reload: "list_coverage_groups",
      left: () => groupField(groups[0].id, T.conditions.groupName),
      leftText: "責任者まわり",
      typedInto: () => groupField(groups[0].id, T.conditions.kind.busy),
      before: "1",
      after: "2",
      elsewhere: () => call("save_coverage_group", { group: { ...groups[1], name: "ホール担当" } }),
      landed: () => expect.poll(() => groupField(groups[1].id, T.conditions.groupName).inputValue()).toBe("ホール担当"),
      finish: () =>
        card(T.conditions.coverageTitle).locator(`[data-group="${groups[0].id}"]`).getByRole("button", { name: T.staffForm.save }).click(),
      stored: async () => (await call<CoverageGroup[]>("list_coverage_groups")).map((g) => [g.name, g.busy]),
      want: () => [
        ["責任者まわり", 12],
        ["ホール担当", 0],
      ],
    },
    {
      form: "a day's memo, typed into again during its save",
      save: "save_calendar_day",
      reload: "list_calendar",
      prepare: async () => {
        await days().nth(9).click();
        await page().getByLabel(T.conditions.memo, { exact: true }).waitFor();
      },
      left: () => page().getByLabel(T.conditions.memo, { exact: true }),
      leftText: "棚卸し",
      typedInto: () => page().getByLabel(T.conditions.memo, { exact: true }),
      before: "棚卸し 午後",
      after: "から",
      elsewhere: () => call("save_calendar_day", { date: dateText(year, month, 20), kind: "busy", note: "" }),
      landed: () => expect.poll(() => days().nth(19).getAttribute("data-kind")).toBe("busy"),
      stored: async () => (await call<CalendarDay[]>("list_calendar", { year, month })).map((d) => [d.date, d.kind, d.note]),
      want: () => [
        [dateText(year, month, 10), "normal", "棚卸し 午後から"],
        [dateText(year, month, 20), "busy", ""],
      ],
    },
  ];

  it.each(cases.map((c) => [c.form, c] as const))("%s: what is typed while a save and its reload are on their way stays, and is stored", async (_, c) =>
    typeThroughHeldSave(page(), c),
  );
});


// The company's tabs save their part of the document as a whole, and the save answers with that part.
describe("the company's planning tab", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const { year, month } = defaultMonth;
  const snapshot = () => call<CompanyView>("company_command", { op: "snapshot", year, month, payload: {}, revision: null });

  beforeAll(async () => {
    server = await startServer();
    await seedTwoStores(server, async () => []);
    await call("company_enable");
    browser = await openPage(server);
    await page().locator("[data-screen=company] nav").waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("keeps what is typed while a save is on its way, and saves it next", async () => {
    await page().getByRole("button", { name: CT.frame.tabs.planning, exact: true }).click();
    const idOf = (name: string) => page().getByLabel(CT.planning.jinjerLabel(name), { exact: true });
    const save = page().getByRole("button", { name: CT.planning.save, exact: true });
    await idOf("佐藤 太郎").waitFor();
    const held = await holdCommands(page(), (name, args) => name === "company_command" && args.op === "planning_policy");

    await idOf("山田 花子").fill("E001");
    await save.click();
    await expect.poll(() => held.names()).toEqual(["company_command"]);
    await idOf("佐藤 太郎").click();
    await page().keyboard.type("E0");
    await held.releaseOne();
    await expect.poll(() => page().getByText(CT.planning.saved).count()).toBe(1);
    await page().keyboard.type("02");
    expect([await idOf("山田 花子").inputValue(), await idOf("佐藤 太郎").inputValue()]).toEqual(["E001", "E002"]);

    await held.open();
    await save.click();
    const idsStored = async () => {
      const view = await snapshot();
      const id = (name: string) => view.planningPolicy.people.find((p) => p.personId === view.people.find((q) => q.staff.name === name)?.staff.id)?.jinjerId;
      return [id("山田 花子"), id("佐藤 太郎")];
    };
    await expect.poll(idsStored).toEqual(["E001", "E002"]);
  });
});
