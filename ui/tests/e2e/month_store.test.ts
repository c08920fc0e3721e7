import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveCalendarDay, saveNeeds, saveSchedulingRules, saveStore } from "../../src/frame/commands";
import type { PlanInput } from "../../src/frame/records";
import { dateText, daysInMonth, weekdayOf } from "../../src/frame/time";
import { monthStore } from "../../src/stores/monthStore";
import { installNodeBridge, invokeNative, startServer, type Server } from "./harness";

// The page's month store works out each day's needed headcount and whether the shop is open by
// itself; the native side answers the same questions from the same store (day_summary, the plan
// input). Both read one store file here, so they must agree day by day.
describe("the month store agrees with the native side on every day of a month", () => {
  const year = 2031;
  const month = 3;
  let server: Server;
  let removeBridge = () => {};

  // The first day of the month that falls on the weekday, after `skip` such days.
  const nth = (weekday: number, skip = 0) => {
    const days = Array.from({ length: daysInMonth(year, month) }, (_, i) => i + 1).filter(
      (d) => weekdayOf(year, month, d) === weekday,
    );
    return days[skip];
  };
  const MON = 1;
  const TUE = 2;
  const WED = 3;
  const THU = 4;
  const FRI = 5;
  const SAT = 6;
  const SUN = 0;

  beforeAll(async () => {
    server = await startServer();
    removeBridge = installNodeBridge(server);
    // Closed on Tuesdays by the store's weekdays; Sunday closed by its opening hours even though the
    // store's weekdays keep it open.
    await saveStore({ name: "本店", openWeekdays: 127 & ~(1 << TUE), openFrom: 600, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false });
    await saveNeeds("normal", [
      { roleId: 1, patternId: 1, count: 2 },
      { roleId: 3, patternId: 2, count: 1 },
    ]);
    await saveNeeds("busy", [{ roleId: 3, patternId: 1, count: 4 }]);
    const hours: ({ startMin: number; endMin: number }[] | null)[] = [null, null, null, null, null, null, null];
    hours[SUN] = [];
    hours[SAT] = [{ startMin: 600, endMin: 1320 }];
    const weekly: ({ startMin: number; endMin: number; total: number; roles: [] }[] | null)[] = [null, null, null, null, null, null, null];
    weekly[SAT] = [
      { startMin: 600, endMin: 900, total: 3, roles: [] },
      { startMin: 900, endMin: 1320, total: 5, roles: [] },
    ];
    weekly[FRI] = [];
    await saveSchedulingRules({
      openingHours: hours,
      weekdayNeeds: weekly,
      profiles: [],
      dateNeeds: [{ date: dateText(year, month, nth(THU, 1)), profileId: null, profileName: null, needs: [{ startMin: 600, endMin: 840, total: 7, roles: [] }] }],
      pairs: [],
      patternRules: [],
    });
    await saveCalendarDay(dateText(year, month, nth(MON, 1)), "busy", "");
    await saveCalendarDay(dateText(year, month, nth(WED, 1)), "closed", "棚卸し");
    await saveCalendarDay(dateText(year, month, nth(TUE, 1)), "open", "");
    monthStore.setState({ year, month });
    await monthStore.getState().load();
  });

  afterAll(async () => {
    removeBridge();
    await server?.stop();
  });

  it("loads the month without a failure", () => {
    expect(monthStore.getState().error).toBeNull();
    expect(monthStore.getState().planDays).toHaveLength(daysInMonth(year, month));
  });

  it("needs each day the headcount the native side needs", async () => {
    const store = monthStore.getState();
    const mine: number[] = [];
    const native: number[] = [];
    for (let i = 0; i < store.days(); i++) {
      mine.push(store.needOf(i));
      const summary = await invokeNative(server, "day_summary", { year, month, date: store.dateOf(i) });
      native.push((summary.ok as [number, number])[1]);
    }
    expect(mine).toEqual(native);
    // Each rule of the headcount is met at least once in this month.
    const at = (day: number) => mine[day - 1];
    expect(at(nth(SAT))).toBe(5); // the weekday's time needs: their largest total
    expect(at(nth(FRI))).toBe(0); // an empty list of time needs
    expect(at(nth(THU, 1))).toBe(7); // the date's own needs before the weekday's
    expect(at(nth(MON))).toBe(3); // no time needs: the normal-day cells
    expect(at(nth(MON, 1))).toBe(4); // a busy day: the busy-day cells
    expect(at(nth(WED, 1))).toBe(0); // closed for the day
    expect(at(nth(SUN))).toBe(0); // no opening hours on Sundays
  });

  it("opens the shop on the days the native plan input opens it", async () => {
    const store = monthStore.getState();
    const plan = (await invokeNative(server, "build_plan_input", { year, month })).ok as PlanInput;
    const mine = Array.from({ length: store.days() }, (_, i) => store.isOpen(i));
    expect(mine).toEqual(plan.days.map((d) => d.open));
    expect(mine[nth(TUE) - 1]).toBe(false);
    expect(mine[nth(TUE, 1) - 1]).toBe(true);
    expect(mine[nth(SUN) - 1]).toBe(false);
    expect(mine[nth(WED, 1) - 1]).toBe(false);
  });
});
