import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { invokeInPage, openBrowser, startServer, type Browser, type Server } from "./harness";
import "../../src/frame/bridge";

// The store's records through the page's bridge, against the native core on a fresh data folder.
describe("store, role, staff and condition commands", () => {
  let server: Server;
  let browser: Browser;
  const call = (name: string, args: unknown = {}) => invokeInPage(browser.page, name, args);

  beforeAll(async () => {
    server = await startServer();
    browser = await openBrowser();
    await browser.page.goto(server.url);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("starts with the seeded roles, patterns and empty rules", async () => {
    const roles = (await call("list_roles")) as { ok: { name: string; active: boolean }[] };
    expect(roles.ok.map((r) => r.name)).toEqual(["店長", "責任者", "ホール", "キッチン"]);
    const patterns = (await call("list_patterns")) as { ok: { name: string }[] };
    expect(patterns.ok.map((p) => p.name)).toEqual(["早番", "遅番", "通し"]);
    await expect(call("get_scheduling_rules")).resolves.toEqual({
      ok: { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] },
    });
    await expect(call("storage_info")).resolves.toEqual({ ok: "v14 / staff 0" });
  });

  it("trims role names by Unicode white space and refuses a taken one", async () => {
    await expect(call("add_role", { name: "\u3000レジ\u3000" })).resolves.toEqual({ ok: 5 });
    await expect(call("add_role", { name: "レジ" })).resolves.toEqual({ err: "「レジ」は、もうあります" });
    await expect(call("add_role", { name: "\u3000 " })).resolves.toEqual({ err: "名前を入れてください" });
  });

  it("saves a staff member and answers each refusal with its sentence", async () => {
    const input = {
      name: "花子",
      employment: "part",
      status: "active",
      availableWeekdays: 255,
      fixedWeekdays: 0,
      weeklyHours: [null, [{ startMin: 540, endMin: 1020 }], [], null, null, null, null],
      roleIds: [5, 5, 99],
    };
    await expect(call("save_staff", { input })).resolves.toEqual({ ok: 1 });
    await expect(call("save_staff", { input: { ...input, weeklyHours: [null] } })).resolves.toEqual({
      err: "曜日の設定を7日分そろえてください",
    });
    await expect(call("save_staff", { input: { ...input, hourlyWage: -1 } })).resolves.toEqual({
      err: "時給に、0より小さい数は入れられません",
    });
    const staff = (await call("list_staff", { includeRetired: false })) as {
      ok: { availableWeekdays: number; weeklyHours: unknown; roleIds: number[] }[];
    };
    expect(staff.ok).toHaveLength(1);
    expect(staff.ok[0].availableWeekdays).toBe(127);
    expect(staff.ok[0].weeklyHours).toEqual(input.weeklyHours);
    expect(staff.ok[0].roleIds).toEqual([5]);
  });

  it("validates the scheduling rules before storing them", async () => {
    await expect(call("save_scheduling_rules", { rules: { openingHours: [null, null, null, null, null, null] } })).resolves.toEqual({
      err: "曜日の設定を7日分そろえてください",
    });
    await expect(call("save_scheduling_rules", { rules: { pairs: [[1, 1, true]] } })).resolves.toEqual({
      err: "同時勤務を避ける組み合わせが重複しているか、スタッフの選択が違っています",
    });
    await expect(call("save_scheduling_rules", { rules: { patternRules: [[1, 900, "next_day"]] } })).resolves.toEqual({ ok: null });
    await expect(call("delete_pattern", { id: 1 })).resolves.toEqual({
      err: "この勤務には休憩・勤務後の休みの追加設定があります。その設定を解除して保存してから削除してください",
    });
  });

  it("refuses faulty arguments before any body runs", async () => {
    await expect(call("save_store", { store: ["本店", 127, null, null, false, 9] })).resolves.toEqual({
      err: "invalid args `store` for command `save_store`: invalid length 6, expected struct Store with 7 elements",
    });
    await expect(call("list_calendar", { year: 2025, month: 13 })).resolves.toEqual({
      err: "その年月は開けません。「前の月」「次の月」で移動してください。",
    });
  });
});
