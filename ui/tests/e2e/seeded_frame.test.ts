import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput, type ShiftPattern } from "../../src/frame/records";
import { dateText, defaultMonth, minutesText } from "../../src/frame/time";
import { invokeInPage, openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// The frame over a store filled in through the real commands, sent through the page's own bridge,
// and read back by a reloaded page: nothing here is answered by anyone but the native core.
describe("the frame over a store set up through the real commands", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;

  async function call(name: string, args: unknown = {}) {
    const answer = await invokeInPage(page(), name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok;
  }

  // The page reads everything again, as at a new start.
  async function reload() {
    await page().reload();
  }

  const tabs = () => page().getByRole("tab");
  const selectedTab = () => page().locator("[role=tab][aria-selected=true]").innerText();
  const legend = () => page().locator("footer").innerText();
  const costButton = () => page().locator("footer button");

  beforeAll(async () => {
    server = await startServer();
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
    await page().goto(server.url);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("keeps to the first-run setup while the stored step is below 9", async () => {
    for (const step of [3, 5]) {
      await call("set_setup_step", { step });
      await reload();
      await expect.poll(() => page().locator("[data-screen=setup]").count()).toBe(1);
      expect(await tabs().count()).toBe(0);
    }
  });

  it("shows the tabs, the store's own patterns and the way to the staff once the setup is finished", async () => {
    await call("save_store", {
      store: { name: "駅前店", openWeekdays: 0b1111101, openFrom: 600, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false },
    });
    // A pattern past midnight: its end is written with the next-day mark.
    await call("save_pattern", { pattern: { id: null, name: "夜勤", startMin: 1320, endMin: 1740, breakMin: 60 } });
    await call("set_setup_step", { step: 9 });
    await reload();

    await expect.poll(() => tabs().allInnerTexts()).toEqual(Object.values(T.nav));
    expect(await selectedTab()).toBe(T.nav.shift);
    const patterns = (await call("list_patterns")) as ShiftPattern[];
    expect(patterns.map((p) => p.name)).toContain("夜勤");
    const labels = [
      ...patterns.map((p) => `${p.name} ${T.format.time(minutesText(p.startMin), minutesText(p.endMin))}`),
      T.status.customTime,
      T.status.restDay,
      T.wishes.legendMust,
      T.wishes.legendPrefer,
      T.wishes.legendTime,
    ];
    await expect.poll(legend).toContain("夜勤 22:00〜翌5:00");
    const shown = await legend();
    let from = 0;
    for (const label of labels) {
      const at = shown.indexOf(label, from);
      expect(at, label).toBeGreaterThanOrEqual(from);
      from = at + label.length;
    }
    expect(shown).toContain(T.legend.hint);
    // No shifts yet: no planned cost.
    expect(await costButton().count()).toBe(0);

    // Nobody works here yet: the banner leads to the staff tab.
    await expect.poll(() => page().getByRole("status").filter({ hasText: T.banner.noStaff }).count()).toBe(1);
    await page().getByRole("button", { name: T.staff.add }).click();
    expect(await selectedTab()).toBe(T.nav.staff);
  });

  it("offers to make the month once staff exist, and shows the planned cost once the month has shifts", async () => {
    const roleId = await call("add_role", { name: "レジ" });
    const staffId = (await call("save_staff", { input: { ...emptyStaffInput, name: "花子", roleIds: [roleId] } })) as number;
    await reload();
    const { year, month } = defaultMonth;
    await expect.poll(() => page().getByRole("status").filter({ hasText: T.banner.notMadeYet(month) }).count()).toBe(1);
    expect(await page().getByRole("status").getByRole("button", { name: T.banner.makeNow }).count()).toBe(1);
    expect(await costButton().count()).toBe(0);

    const patterns = (await call("list_patterns")) as ShiftPattern[];
    await call("set_assignment", {
      assignment: { staffId, date: dateText(year, month, 2), kind: "pattern", patternId: patterns[0].id, fromMin: null, toMin: null },
    });
    await reload();
    // The value is the native side's own sum of the month, or the plain "unavailable" when it cannot say.
    const report = await invokeInPage(page(), "work_report", { year, month, basis: "plan" });
    const value =
      "ok" in report ? T.format.yen((report.ok as { cost: { total: number } }).cost.total) : T.status.costUnavailable;
    await expect.poll(() => costButton().innerText()).toBe(T.status.plannedCost + value);
    expect(await costButton().getAttribute("title")).toBe(T.status.costHint);
    await expect.poll(() => page().getByText(T.banner.notMadeYet(month)).count()).toBe(0);

    for (const [label, size] of Object.entries(SIZES)) {
      await page().setViewportSize(size);
      await page().evaluate(() => document.fonts.ready);
      await screenshot(page(), `seeded-store-${label}`);
    }
  });

  it("shows the lock mark instead of the planned cost while the costs are locked, and never asks for it", async () => {
    await call("set_cost_lock", { on: true, pin: "2468" });
    const asked: string[] = [];
    page().on("request", (r) => {
      if (r.url().endsWith("/invoke/work_report")) asked.push(r.url());
    });
    await reload();
    await expect.poll(() => costButton().innerText()).toBe(T.status.plannedCost + T.status.locked);
    // The shifts have been read by now; an unlocked page would have asked for their cost.
    await expect.poll(() => page().getByRole("status").getByText(T.banner.makeNow).count()).toBe(0);
    expect(asked).toEqual([]);
    await call("set_cost_lock", { on: false, pin: null });
  });

  it("fades the legend where swatches are out of sight, and a wheel brings them in", async () => {
    await page().setViewportSize(SIZES.smallest);
    const strip = page().locator("footer > div").first();
    await expect.poll(() => strip.getAttribute("data-more-end")).toBe("true");
    expect(await strip.getAttribute("data-more-start")).toBeNull();
    await strip.hover();
    await page().mouse.wheel(0, 2000);
    await expect.poll(() => strip.getAttribute("data-more-start")).toBe("true");
    // A wheel that a render of the bar cut short leaves the legend part of the way: the user's next
    // turn of the wheel takes it to the end.
    await expect
      .poll(async () => {
        const end = await strip.getAttribute("data-more-end");
        if (end !== null) await page().mouse.wheel(0, 2000);
        return end;
      })
      .toBeNull();
    await expect.poll(() => page().getByText(T.wishes.legendTime).isVisible()).toBe(true);
  });
});
