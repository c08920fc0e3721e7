import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { dateText, defaultMonth } from "../../src/frame/time";
import { emptyStaffInput, type CalendarDay, type NeedCell, type SchedulingRules, type ShiftPattern, type Staff, type Store } from "../../src/frame/records";
import { expectFitsWindow } from "./fitsWindow";
import { invokeInPage, openBrowser, screenshot, SIZES, startServer, type Browser, type Server } from "./harness";

// The staff and conditions tabs over a store set up through the real commands; every answer
// comes from the native core, and what the screens save is read back through the commands.
describe("staff and conditions screens on a real store", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  let hallId = 0;

  async function call<T = unknown>(name: string, args: unknown = {}): Promise<T> {
    const answer = await invokeInPage(page(), name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok as T;
  }

  const openTab = async (label: string) => {
    await page().getByRole("tab", { name: label }).click();
  };

  beforeAll(async () => {
    server = await startServer();
    browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
    await page().goto(server.url);
    await call("save_store", {
      store: { name: "駅前店", openWeekdays: 0b1111110, openFrom: 600, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false },
    });
    await call("set_setup_step", { step: 9 });
    hallId = await call<number>("add_role", { name: "レジ" });
    const kitchenId = await call<number>("add_role", { name: "仕込み" });
    await call("save_staff", {
      input: {
        ...emptyStaffInput,
        name: "佐藤 花子",
        employment: "full_time",
        birthday: "1990-04-01",
        hourlyWage: null,
        monthlyWage: 250000,
        availableFrom: 540,
        availableTo: 1080,
        roleIds: [hallId, kitchenId],
      },
    });
    await call("save_staff", {
      input: {
        ...emptyStaffInput,
        name: "鈴木 一郎",
        hourlyWage: 1150,
        availableWeekdays: 0b0111110,
        weeklyHours: [null, null, null, [], null, null, [{ startMin: 600, endMin: 1020 }]],
        roleIds: [kitchenId],
      },
    });
    await page().reload();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("lists the staff with their roles, days, hours and wages", async () => {
    await openTab(T.nav.staff);
    const screen = page().locator("[data-screen=staff]");
    await expect.poll(() => screen.locator("tbody tr").count()).toBe(2);
    const first = await screen.locator("tbody tr").nth(0).innerText();
    expect(first).toContain("佐藤 花子さん");
    expect(first).toContain(T.option.employment.full_time);
    expect(first).toContain("レジ");
    expect(first).toContain("9:00〜18:00");
    expect(first).toContain("250,000円");
    const second = await screen.locator("tbody tr").nth(1).innerText();
    expect(second).toContain("1,150円");
    expect(second).toContain(T.staff.weeklySet);
    expect(await screen.innerText()).toContain(T.staff.title + "\u3000" + T.staff.count(2));
    await screenshot(page(), "staff-list-1366");
  });

  it("refuses a fractional wage before sending, passes the native refusal of a negative one, and saves a new member", async () => {
    await page().getByRole("button", { name: T.staff.add }).first().click();
    const dialog = page().getByRole("dialog");
    await dialog.locator("input").first().fill("高橋 さくら");
    await dialog.getByLabel("レジ").check();
    await dialog.getByRole("button", { name: /くわしい条件/ }).click();
    await dialog.getByLabel(T.staffForm.hourlyWage).fill("1050.5");
    await dialog.getByRole("button", { name: T.staffForm.create }).click();
    await expect.poll(() => dialog.getByRole("alert").innerText()).toBe(T.check.wholeNumber);

    await dialog.getByLabel(T.staffForm.hourlyWage).fill("-1");
    await dialog.getByRole("button", { name: T.staffForm.create }).click();
    await expect.poll(() => dialog.getByRole("alert").innerText()).toBe("時給に、0より小さい数は入れられません");

    await dialog.getByLabel(T.staffForm.hourlyWage).fill("1100");
    await dialog.getByLabel(T.staffForm.birthday + T.staffForm.year).fill("2024");
    await dialog.getByLabel(T.staffForm.birthday + T.staffForm.month).fill("2");
    await dialog.getByLabel(T.staffForm.birthday + T.staffForm.day).fill("29");
    await screenshot(page(), "staff-editor-1366");
    await dialog.getByRole("button", { name: T.staffForm.create }).click();
    await expect.poll(() => page().getByRole("dialog").count()).toBe(0);
    await expect.poll(() => page().getByRole("status").allInnerTexts()).toContain(T.staffForm.saved);

    const staff = await call<Staff[]>("list_staff", { includeRetired: false });
    const added = staff.find((s) => s.name === "高橋 さくら")!;
    expect(added).toMatchObject({ hourlyWage: 1100, birthday: "2024-02-29", roleIds: [hallId], employment: "part_time" });
  });

  it("asks before closing an editor with unsaved changes", async () => {
    await page().locator("[data-screen=staff] tbody tr").first().click();
    const dialog = page().getByRole("dialog");
    await dialog.locator("input").first().fill("佐藤 花");
    await page().keyboard.press("Escape");
    await expect.poll(() => page().getByText(T.check.discard).count()).toBe(1);
    await page().getByRole("button", { name: T.confirm.close, exact: true }).last().click();
    await expect.poll(() => page().getByRole("dialog").count()).toBe(0);
    const staff = await call<Staff[]>("list_staff", { includeRetired: false });
    expect(staff.map((s) => s.name)).toContain("佐藤 花子");
  });

  it("saves the store card, day needs clamped, and a rules document, each read back", async () => {
    await openTab(T.nav.conditions);
    const screen = page().locator("[data-screen=conditions]");
    await expect.poll(() => screen.getByText(T.conditions.intro).count()).toBe(1);
    await screenshot(page(), "conditions-1366");

    const storeCard = screen.getByRole("region", { name: T.conditions.storeTitle });
    await storeCard.getByLabel(T.conditions.openHours + "1").fill("9:00");
    await storeCard.getByLabel(T.conditions.openHours + "2").fill("");
    await storeCard.getByRole("button", { name: T.staffForm.save }).click();
    await expect.poll(async () => (await call<Store>("get_store")).openFrom).toBe(540);
    expect((await call<Store>("get_store")).openTo).toBeNull();

    const patterns = await call<ShiftPattern[]>("list_patterns");
    const needs = screen.getByRole("region", { name: T.conditions.needsTitle });
    await needs.getByRole("button", { name: T.conditions.kind.busy }).click();
    const cell = needs.getByLabel(`レジ ${patterns[0].name}`);
    await cell.fill("150");
    await expect.poll(() => cell.inputValue()).toBe("99");
    await needs.getByRole("button", { name: T.conditions.kind.quiet }).click();
    await expect
      .poll(() => call("get_needs", { dayKind: "busy" }))
      .toContainEqual({ roleId: hallId, patternId: patterns[0].id, count: 99 });

    const rules = screen.getByRole("region", { name: "曜日・時間帯に合わせたシフトの条件" });
    await rules.getByRole("tab", { name: "時間帯ごとの人数" }).click();
    await rules.getByLabel("月曜の人数を時間帯で指定する").check();
    await rules.getByRole("button", { name: "この人数を月〜金にも使う" }).click();
    await expect.poll(() => rules.getByText("変更はまだ保存されていません").count()).toBe(1);
    await screenshot(page(), "conditions-rules-1366");
    await rules.getByRole("button", { name: "この条件を保存" }).click();
    await expect.poll(() => rules.getByText("保存しました。自動作成と人数の確認に反映します。").count()).toBe(1);
    const saved = await call<SchedulingRules>("get_scheduling_rules");
    // The store now opens from 9:00 with no end: the common hours run to midnight.
    const monday = [{ startMin: 540, endMin: 1440, total: 1, roles: [] }];
    expect(saved.weekdayNeeds.slice(1, 6)).toEqual([monday, monday, monday, monday, monday]);
  });

  it("shows the native refusal of deleting a role in use, and a calendar day's override", async () => {
    const screen = page().locator("[data-screen=conditions]");
    const roleCard = screen.getByRole("region", { name: T.roleCard.title });
    const regi = roleCard.locator("tr", { has: page().getByLabel(`${T.roleCard.colName} レジ`) });
    await expect.poll(() => regi.innerText()).toContain("スタッフ2人");
    // The busy needs saved above count as a use even though the card listed its usage before.
    await regi.getByRole("button", { name: T.roleCard.remove }).click();
    await expect
      .poll(() => page().getByRole("dialog").innerText())
      .toContain(T.roleCard.cannotRemove("レジ", "スタッフ2人・必要な人数"));
    await page().getByRole("button", { name: T.roleCard.close }).last().click();

    const calendar = screen.getByRole("region", { name: T.conditions.calendarTitle });
    await calendar.locator("button[data-kind]").nth(9).click();
    await calendar.getByRole("button", { name: T.conditions.kind.busy, exact: true }).click();
    await expect.poll(() => calendar.locator("button[data-kind=busy]").count()).toBe(1);
    await calendar.getByRole("button", { name: T.staffForm.save }).click();
    const date = dateText(defaultMonth.year, defaultMonth.month, 10);
    await expect.poll(() => call<NeedCell[]>("get_need_override", { date })).toContainEqual({
      roleId: hallId,
      patternId: (await call<ShiftPattern[]>("list_patterns"))[0].id,
      count: 99,
    });
    const days = await call<CalendarDay[]>("list_calendar", defaultMonth);
    expect(days).toContainEqual({ date, kind: "busy", note: "" });
    await screenshot(page(), "conditions-calendar-1366");
  });

  it("shows the other cards and rules tabs in order", async () => {
    const screen = page().locator("[data-screen=conditions]");
    await screen.getByRole("region", { name: T.conditions.coverageTitle }).getByRole("button", { name: "＋ " + T.conditions.coverageAdd }).click();
    const coverage = screen.getByRole("region", { name: T.conditions.coverageTitle });
    // A fresh store comes with one example group; the added one follows it under its default name.
    const names = coverage.getByLabel(T.conditions.groupName);
    await expect.poll(() => names.count()).toBe(2);
    await expect.poll(() => names.nth(1).inputValue()).toBe(T.conditions.newGroup);
    expect(await call<unknown[]>("list_coverage_groups")).toHaveLength(2);
    await coverage.scrollIntoViewIfNeeded();
    await screenshot(page(), "conditions-coverage-1366");
    await screen.getByRole("region", { name: T.roleCard.title }).scrollIntoViewIfNeeded();
    await screenshot(page(), "conditions-roles-1366");
    const rules = screen.getByRole("region", { name: "曜日・時間帯に合わせたシフトの条件" });
    await rules.getByRole("tab", { name: "人数パターン・日付指定" }).click();
    await rules.getByRole("button", { name: "＋ 人数パターンを作る" }).click();
    await rules.locator("details summary").first().click();
    await rules.scrollIntoViewIfNeeded();
    await screenshot(page(), "conditions-profiles-1366");
    await rules.getByRole("tab", { name: "休憩・勤務後の休み" }).click();
    await screenshot(page(), "conditions-pattern-rules-1366");
    await rules.getByRole("button", { name: "保存前の状態に戻す" }).click();
  });

  it("stays readable at the smallest window", async () => {
    await page().setViewportSize(SIZES.smallest);
    const conditions = page().locator("[data-screen=conditions]");
    await conditions.evaluate((el) => el.scrollTo(0, 0));
    const storeCard = conditions.getByRole("region", { name: T.conditions.storeTitle, exact: true });
    await expectFitsWindow(page(), {
      buttons: [...(await storeCard.getByRole("button").all()), ...(await page().locator("header").getByRole("tab").all())],
      texts: [conditions.getByText(T.conditions.intro), storeCard.getByText(T.conditions.storeTitle, { exact: true })],
    });
    await screenshot(page(), "conditions-1100");

    await openTab(T.nav.staff);
    const staff = page().locator("[data-screen=staff]");
    await expect.poll(() => staff.locator("tbody tr").count()).toBe(3);
    await expectFitsWindow(page(), {
      buttons: [staff.getByRole("button", { name: T.staff.add })],
      texts: [
        staff.getByRole("heading", { name: T.staff.title }),
        staff.getByText(T.staff.showRetired),
        ...Object.values(T.staff.col).map((name) => staff.getByRole("columnheader", { name, exact: true })),
        staff.getByText(T.format.person("佐藤 花子")),
        staff.getByText(T.format.person("高橋 さくら")),
      ],
    });
    await screenshot(page(), "staff-list-1100");

    await staff.locator("tbody tr").first().click();
    const editor = page().getByRole("dialog");
    await editor.getByRole("button", { name: /くわしい条件/ }).click();
    await expectFitsWindow(page(), {
      buttons: [editor.getByRole("button", { name: T.staffForm.cancel, exact: true }),
        editor.getByRole("button", { name: T.staffForm.save, exact: true }),
        editor.getByRole("button", { name: T.confirm.close, exact: true }),],
      texts: [
        editor.getByText(T.staffForm.titleEdit),
        ...[T.staffForm.weekdays, T.staffForm.times, T.staffForm.fixedWeekdays, T.staffForm.desiredDays, T.staffForm.desiredHours, T.staffForm.maxConsecutive].map(
          (label) => editor.getByText(label, { exact: true }),
        ),
      ],
    });
    await screenshot(page(), "staff-editor-1100");

    // A birth date that is no day is told beside the buttons, where the click was, not below the
    // part of the dialog that scrolls.
    for (const [part, typed] of [[T.staffForm.year, "2023"], [T.staffForm.month, "2"], [T.staffForm.day, "30"]]) {
      await editor.getByLabel(T.staffForm.birthday + part).fill(typed);
    }
    await editor.getByRole("button", { name: T.staffForm.save, exact: true }).click();
    const told = editor.getByRole("alert");
    await expect.poll(() => told.innerText()).toBe(T.check.badBirthday);
    const seen = await told.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return hit !== null && el.contains(hit);
    });
    expect(seen, "the birth date's error is seen without scrolling").toBe(true);
    await screenshot(page(), "staff-editor-bad-birthday-1100");
    await editor.getByRole("button", { name: T.staffForm.cancel }).click();
    // The question is drawn inside the editor, which is a dialog itself: asked by its own name.
    const asked = page().getByRole("dialog", { name: T.confirm.title });
    await expect.poll(() => asked.innerText()).toContain(T.check.discard);
    await asked.getByRole("button", { name: T.confirm.close, exact: true }).click();
    await expect.poll(() => page().getByRole("dialog").count()).toBe(0);
  });
});
