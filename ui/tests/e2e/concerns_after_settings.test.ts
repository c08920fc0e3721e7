import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { emptyStaffInput } from "../../src/frame/records";
import { dateText, defaultMonth } from "../../src/frame/time";
import { callNative } from "./companySetup";
import { openPage, startServer, type Browser, type Server } from "./harness";

// The month's concerns against the real core: the labour-law report they count is drawn from the
// labour-law settings, so a saved change of a rule shows at once what a reload of the page shows.
describe("the month's concerns after a labour-law rule is saved", () => {
  let server: Server;
  let browser: Browser;
  const page = () => browser.page;
  const { year, month } = defaultMonth;

  const concernsButton = () => page().getByRole("button", { name: new RegExp("^⚠ " + T.toolbar.concerns + " \\d+$") });
  // The count on the toolbar, or null while it is not shown.
  const concernCount = async () => {
    if ((await concernsButton().count()) === 0) return null;
    return Number((await concernsButton().innerText()).match(/\d+$/)![0]);
  };

  beforeAll(async () => {
    server = await startServer();
    const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
    await call("save_store", { store: { ...(await call<object>("get_store")), name: "駅前店", openWeekdays: 127 } });
    await call("set_setup_step", { step: 9 });
    const staffId = await call<number>("save_staff", { input: { ...emptyStaffInput, name: "花子" } });
    // Six days of thirteen hours' work: each past the usual daily limit of eight, none past fourteen.
    for (let day = 4; day <= 9; day++) {
      await call("set_assignment", {
        assignment: { staffId, date: dateText(year, month, day), kind: "custom", patternId: null, fromMin: 540, toMin: 1380, breakMin: 60 },
      });
    }
    browser = await openPage(server);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("counts them again once the daily limit is saved, as a reload does", async () => {
    await expect.poll(concernCount).not.toBeNull();
    const before = await concernCount();

    await page().getByRole("tab", { name: T.nav.settings }).click();
    const legal = page().getByRole("region", { name: T.legal.title });
    await legal.getByText(T.legal.sourceTitle).click();
    await legal.getByLabel(T.legal.dailyLimit, { exact: true }).fill("14");
    await legal.getByRole("button", { name: T.staffForm.save }).click();
    await expect.poll(() => legal.getByRole("status").innerText()).toBe(T.legal.saved);

    await page().getByRole("tab", { name: T.nav.shift }).click();
    await expect.poll(concernCount).not.toBe(before);
    const shown = (await concernCount())!;
    await concernsButton().click();
    await expect.poll(() => page().getByRole("dialog", { name: T.concerns.title(shown) }).count()).toBe(1);

    await page().reload();
    await expect.poll(concernCount).toBe(shown);
  });
});
