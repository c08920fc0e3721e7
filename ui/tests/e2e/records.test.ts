import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type ActualWork, type ShiftPattern, type WorkReport } from "../../src/frame/records";
import { dateText, defaultMonth } from "../../src/frame/time";
import { expectFitsWindow } from "./fitsWindow";
import { invokeNative, openPage, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// The records tab over a store set up through the real commands: correcting a day writes a real
// actual-work row, the cost panel opens only with the real PIN, and its figures are the core's.
describe("records, actual work and cost", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  const { year, month } = defaultMonth;
  const staffIds: number[] = [];

  async function call(name: string, args: unknown = {}) {
    const answer = await invokeNative(server, name, args);
    if (answer.err !== undefined) throw new Error(`${name}: ${answer.err}`);
    return answer.ok;
  }

  const cell = (staffName: string, day: number) =>
    page()
      .locator("[data-screen=records] tbody tr", { has: page().getByRole("rowheader", { name: T.format.person(staffName) }) })
      .locator(`td[data-date="${dateText(year, month, day)}"]`);

  beforeAll(async () => {
    server = await startServer();
    await call("save_store", {
      store: { name: "駅前店", openWeekdays: 127, openFrom: 540, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false },
    });
    await call("set_setup_step", { step: 9 });
    const roleId = (await call("add_role", { name: "レジ係" })) as number;
    for (const [name, wage] of [
      ["花子", 1200],
      ["太郎", 1100],
      ["次郎", 1000],
    ] as const) {
      staffIds.push((await call("save_staff", { input: { ...emptyStaffInput, name, hourlyWage: wage, roleIds: [roleId] } })) as number);
    }
    const patterns = (await call("list_patterns")) as ShiftPattern[];
    const early = await call("save_pattern", { pattern: { id: null, name: "日勤", startMin: 540, endMin: 1080, breakMin: 60 } });
    const patternId = (early as number) ?? patterns[0].id;
    for (let day = 1; day <= 10; day++) {
      for (const [i, staffId] of staffIds.entries()) {
        if ((day + i) % 3 === 0) continue;
        await call("set_assignment", {
          assignment: { staffId, date: dateText(year, month, day), kind: "pattern", patternId, fromMin: null, toMin: null },
        });
      }
    }
    // One long day: past the daily limit, and overtime without the agreement.
    await call("set_assignment", {
      assignment: { staffId: staffIds[0], date: dateText(year, month, 12), kind: "custom", patternId: null, fromMin: 540, toMin: 1380, breakMin: 60 },
    });
    await call("set_cost_lock", { on: true, pin: "2468" });
    browser = await openPage(server);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("shows each planned day and corrects one day into a stored record", async () => {
    await page().getByRole("tab", { name: T.nav.records }).click();
    await expect.poll(() => cell("花子", 1).innerText()).toBe("8:00");
    await screenshot(page(), "records-tab-1366");

    await cell("花子", 1).click();
    const editor = page().getByRole("dialog", { name: T.actual.title });
    await expect.poll(() => editor.innerText()).toContain(T.actual.planLabel + "：9:00〜18:00（休憩 60分）");
    await editor.getByLabel(T.actual.end, { exact: true }).fill("翌1:00");
    await expect.poll(() => editor.innerText()).toContain(T.actual.worksMin("15時間"));
    await editor.getByLabel(T.actual.end, { exact: true }).fill("20:30");
    await editor.getByLabel(T.actual.note).fill("  棚卸しで残った  ");
    await screenshot(page(), "records-editor-1366");
    await editor.getByRole("button", { name: T.actual.save }).click();
    await expect.poll(() => editor.count()).toBe(0);
    await expect.poll(() => page().getByRole("status").innerText()).toBe(T.staffForm.saved);

    const stored = (await call("list_actual", { year, month })) as ActualWork[];
    expect(stored).toEqual([
      { staffId: staffIds[0], date: dateText(year, month, 1), worked: true, startMin: 540, endMin: 1230, breakMin: 60, note: "棚卸しで残った" },
    ]);
    await expect.poll(() => cell("花子", 1).innerText()).toBe("10:30");
    expect(await cell("花子", 1).getAttribute("title")).toBe("棚卸しで残った");
    await expect.poll(() => page().locator("[data-screen=records]").innerText()).toContain(T.records.changedCount(1));

    // The plan basis shows the planned hours again, the corrected day still marked.
    await page().getByRole("button", { name: T.records.basisPlan, exact: true }).click();
    await expect.poll(() => cell("花子", 1).innerText()).toBe("8:00");
    expect(await cell("花子", 1).getAttribute("title")).toBe("棚卸しで残った");

    // Put back to the plan: the row goes.
    await cell("花子", 1).click();
    await page().getByRole("button", { name: T.actual.reset }).click();
    await expect.poll(async () => ((await call("list_actual", { year, month })) as ActualWork[]).length).toBe(0);
  });

  it("opens the cost figures only with the right PIN, showing the core's own total", async () => {
    const costButton = page().getByRole("button", { name: "🔒 " + T.records.costOpen });
    await costButton.click();
    const pinDialog = page().getByRole("dialog", { name: T.pin.ask });
    await pinDialog.getByLabel(T.pin.ask).fill("1111");
    await pinDialog.getByLabel(T.pin.ask).press("Enter");
    await expect.poll(() => pinDialog.innerText()).toContain(T.pin.wrong);
    expect(await pinDialog.getByLabel(T.pin.ask).inputValue()).toBe("");
    await pinDialog.getByLabel(T.pin.ask).fill("2468");
    await pinDialog.getByRole("button", { name: T.pin.ok }).click();

    const panel = page().getByRole("dialog", { name: T.cost.title });
    const report = (await call("work_report", { year, month, basis: "plan" })) as WorkReport;
    expect(report.cost.total).toBeGreaterThan(0);
    await expect.poll(() => panel.getByTestId("cost-total").innerText()).toBe(T.format.yen(report.cost.total));
    expect(await panel.locator("tbody tr").count()).toBe(3);
    await screenshot(page(), "records-cost-1366");
    await page().keyboard.press("Escape");
    await expect.poll(() => panel.count()).toBe(0);
    // Unlocked now: the button has no lock and opens the panel straight away.
    await page().getByRole("button", { name: T.records.costOpen, exact: true }).click();
    await expect.poll(() => panel.count()).toBe(1);
    await panel.getByText(T.cost.close, { exact: true }).click();
  });

  it("shows the labour-law report of the month, one line per folded finding", async () => {
    const legal = (await call("legal_report", { year, month, basis: "plan" })) as { findings: { kind: string }[] };
    expect(legal.findings.map((f) => f.kind)).toEqual(expect.arrayContaining(["legal_daily_over", "legal_no_36"]));
    const button = page().getByRole("button", { name: new RegExp(T.records.legalOpen) });
    const label = await button.innerText();
    expect(label).toMatch(new RegExp("^⚠ " + T.records.legalOpen + " \\d+$"));
    await button.click();
    const panel = page().getByRole("dialog", { name: T.legal.heading });
    await expect.poll(() => panel.innerText()).toContain(T.legal.heading + "（" + T.legal.basisPlan + "）");
    await expect.poll(() => panel.locator("li").count()).toBe(Number(label.split(" ").at(-1)));
    // The long day reads as a sentence about the person, with hours, not as a code.
    await expect.poll(() => panel.innerText()).toContain("（1日の目安は8時間）");
    expect(await panel.innerText()).not.toContain("legal_");
    expect(await panel.innerText()).toContain(T.legal.no36Notice);
    await expect.poll(() => panel.innerText()).toContain(T.legal.monthTableTitle);
    await screenshot(page(), "records-legal-1366");
    await panel.getByText(T.confirm.close, { exact: true }).click();
  });

  it("fits the smallest window", async () => {
    const small = await openPage(server, SIZES.smallest);
    try {
      await small.page.getByRole("tab", { name: T.nav.records }).click();
      const records = small.page.locator("[data-screen=records]");
      await expect.poll(() => records.locator("tbody tr").count()).toBe(3);
      await expectFitsWindow(small.page, {
        buttons: await records.locator(":scope > div").first().getByRole("button").all(),
        texts: [
          records.getByText(T.format.yearMonth(year, month), { exact: true }),
          records.getByText(T.records.basisLabel, { exact: true }),
          records.getByText(T.records.hint),
          records.getByText(new RegExp("^" + T.records.changedCount(0).replace("0", "\\d+") + "$")),
          records.getByRole("columnheader", { name: T.records.colName, exact: true }),
          ...["花子", "太郎", "次郎"].map((name) => records.getByRole("rowheader", { name: T.format.person(name) })),
        ],
        scrollers: [records.locator("table").locator("..")],
      });
      await screenshot(small.page, "records-tab-1100");
    } finally {
      await small.close();
    }
  });
});
