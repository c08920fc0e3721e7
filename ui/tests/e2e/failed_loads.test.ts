import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { T } from "../../src/dictionary";
import { COMPANY_STATUS_FAILED } from "../../src/frame/AppRoot";
import { emptyStaffInput, type ShiftPattern } from "../../src/frame/records";
import { dateText, defaultMonth, monthAfter } from "../../src/frame/time";
import { callNative } from "./companySetup";
import { failingDiskEnv, failingReads, whileDiskFails } from "./failingDisk";
import {
  holdWithPython,
  invokeInPage,
  openPage,
  prepareDataDir,
  screenshot,
  startServer,
  type Browser,
  type Page,
  type Server,
} from "./harness";
import { holdCommands } from "./heldCommands";

const storePlaceUnreadable =
  "店のデータを置いている場所から読み込めません。パソコンを再起動してから、もう一度お試しください。直らないときは、窓口へご連絡ください。";

const m0 = defaultMonth;
const m1 = monthAfter(m0.year, m0.month);
const names = ["佐藤", "鈴木", "高橋"];

// A shop of three people, each with shifts on the first days of the month the page opens on and of
// the month after it; in the month after, 佐藤 has a saved 「必ず休み」 on the 3rd and 鈴木 a corrected
// day. Made through the real commands, then folded into the store file, so that the reads of a
// later run go to the file.
async function seededStore(): Promise<{ dataDir: string; staffIds: number[] }> {
  const dataDir = await prepareDataDir();
  const setUp = await startServer(dataDir);
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(setUp, name, args);
  const store = await call<Record<string, unknown>>("get_store");
  await call("save_store", { store: { ...store, name: "駅前店", openWeekdays: 127 } });
  await call("set_setup_step", { step: 9 });
  let patterns = await call<ShiftPattern[]>("list_patterns");
  if (patterns.length === 0) {
    await call("save_pattern", { pattern: { id: null, name: "早番", startMin: 540, endMin: 1020, breakMin: 60 } });
    patterns = await call<ShiftPattern[]>("list_patterns");
  }
  const staffIds: number[] = [];
  for (const name of names) staffIds.push(await call<number>("save_staff", { input: { ...emptyStaffInput, name } }));
  for (const { year, month } of [m0, m1]) {
    for (const [i, staffId] of staffIds.entries()) {
      for (const day of [1, 2, 4 + i]) {
        const assignment = { staffId, date: dateText(year, month, day), kind: "pattern", patternId: patterns[0].id, fromMin: null, toMin: null, breakMin: null };
        await call("set_assignment", { assignment });
      }
    }
  }
  await call("set_wish", { wish: { staffId: staffIds[0], date: dateText(m1.year, m1.month, 3), kind: "must_rest", fromMin: null, toMin: null } });
  const corrected = { staffId: staffIds[1], date: dateText(m1.year, m1.month, 2), worked: true, startMin: 600, endMin: 1080, breakMin: 60, note: "" };
  await call("set_actual", { actual: corrected });
  await setUp.stop();
  execFileSync("sqlite3", [join(dataDir, "shift.db"), "PRAGMA wal_checkpoint(TRUNCATE);"]);
  return { dataDir, staffIds };
}

// The commands the page has sent since `since` was taken.
function sentCommands(page: Page) {
  const sent: string[] = [];
  page.on("request", (r) => {
    const at = r.url().indexOf("/invoke/");
    if (at >= 0) sent.push(decodeURIComponent(r.url().slice(at + "/invoke/".length)));
  });
  return { since: () => sent.length, after: (mark: number) => sent.slice(mark) };
}

// What the page's shift tab, wishes dialog and records tab show of the month on screen.
function views(page: Page) {
  const grid = page.locator("[data-screen=shift-grid]");
  const records = page.locator("[data-screen=records]");
  const wishes = page.locator("[data-screen=wishes]");
  return {
    grid,
    records,
    wishes,
    cells: grid.locator("[data-cell]"),
    shiftCells: grid.locator("[data-cell][data-look^=p]"),
    async nextMonth() {
      await page.getByRole("button", { name: T.toolbar.nextMonth + " ▶" }).click();
    },
    async openWishes() {
      await page.getByRole("button", { name: T.toolbar.wishes }).click();
      await wishes.waitFor();
    },
    async closeWishes() {
      await wishes.getByRole("button", { name: T.make.close }).last().click();
      await expect.poll(() => wishes.count()).toBe(0);
    },
  };
}

// Nothing of a month is drawn where its load failed: no cell, no total, count or shortage, and the
// failure is told with a way to read it again.
async function expectFailedMonth(page: Page, error: string) {
  const v = views(page);
  await expect.poll(() => v.grid.locator("[data-load-failed]").count()).toBe(1);
  const shown = await v.grid.innerText();
  expect(shown).toContain(T.loadFailed.title);
  expect(shown).toContain(error);
  expect(await v.cells.count()).toBe(0);
  expect(await v.grid.locator("[data-foot], [data-staffing]").count()).toBe(0);
  for (const text of [T.table.days(0) + " " + T.table.hours(0), T.table.working, T.table.needed]) expect(shown).not.toContain(text);
}

describe("views whose load failed", () => {
  let server: Server;
  let browser: Browser;
  let dataDir: string;
  let staffIds: number[];
  const page = () => browser.page;
  const store = () => join(dataDir, "shift.db");

  beforeAll(async () => {
    ({ dataDir, staffIds } = await seededStore());
    server = await startServer(dataDir, failingDiskEnv(dataDir));
    browser = await openPage(server);
    await views(page()).shiftCells.nth(8).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("tells a month whose disk failed as failed in the table, the wishes and the records, and reads it all again", async () => {
    expect(existsSync(failingReads)).toBe(true);
    const v = views(page());
    const sent = sentCommands(page());
    await whileDiskFails(server, store(), async () => {
      await v.nextMonth();
      const failedFrom = sent.since();

      await expectFailedMonth(page(), storePlaceUnreadable);
      // Announced as an alert; the disk's own sentence says what to do, no guess that another
      // program holds the data.
      expect(await v.grid.getByRole("alert").innerText()).toContain(storePlaceUnreadable);
      expect(await v.grid.innerText()).not.toContain(T.loadFailed.body);
      await screenshot(page(), "failed-month-disk-1366x800");

      await v.openWishes();
      await expect.poll(() => v.wishes.locator("[data-load-failed]").count()).toBe(1);
      expect(await v.wishes.locator("[data-wish]").count()).toBe(0);
      expect(await v.wishes.innerText()).not.toContain(T.wishes.empty);
      await v.closeWishes();

      await page().getByRole("tab", { name: T.nav.records }).click();
      await expect.poll(() => v.records.locator("[data-load-failed]").count()).toBe(1);
      const onRecords = await v.records.innerText();
      expect(onRecords).toContain(storePlaceUnreadable);
      expect(onRecords).not.toContain(T.records.changedCount(0));
      expect(await v.records.locator("td[data-date]").count()).toBe(0);
      expect(await v.records.getByRole("button", { name: T.records.costOpen }).count()).toBe(0);
      // Nothing was written from what failed to load.
      expect(sent.after(failedFrom).filter((n) => /^(set|clear|save|delete)_/.test(n))).toEqual([]);
    });

    // The disk answers again: each view's retry brings back what it hid.
    await v.records.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => v.records.locator("td[data-date]").count()).toBeGreaterThan(0);
    const read = await v.records.innerText();
    expect(read).toContain(T.records.changedCount(1));
    const row = v.records.getByRole("rowheader", { name: T.format.person("佐藤") }).locator("..");
    expect(await row.locator(`td[data-date="${dateText(m1.year, m1.month, 1)}"]`).innerText()).not.toBe(T.records.rest);

    // The month's shifts failed too, and stay told as failed until the table reads them again.
    await page().getByRole("tab", { name: T.nav.shift }).click();
    expect(await v.cells.count()).toBe(0);
    await v.grid.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => v.shiftCells.count()).toBe(9);
    expect(await v.grid.innerText()).toContain(T.table.people(3));

    await v.openWishes();
    const must = v.wishes.locator(`[data-wish="${staffIds[0]}#2"]`);
    await expect.poll(() => must.innerText()).toBe(T.wishes.mustMark);
    await v.closeWishes();
    const wishes = (await invokeInPage(page(), "list_wishes", m1)) as { ok: { staffId: number; kind: string }[] };
    expect(wishes.ok).toEqual([expect.objectContaining({ staffId: staffIds[0], kind: "must_rest" })]);
  });

  it("opened again while the disk fails, says what failed and reading again brings back the tabs", async () => {
    const bar = page().getByRole("alert").first();
    await whileDiskFails(server, store(), async () => {
      await page().reload();
      await expect.poll(() => bar.innerText()).toContain(COMPANY_STATUS_FAILED + storePlaceUnreadable);
      expect(await bar.innerText()).not.toContain("控え");
      expect(await page().getByRole("tab").count()).toBe(0);
      const settings = page().locator("[data-screen=settings]");
      await expect.poll(() => settings.locator("[data-load-failed]").count()).toBe(1);
      await screenshot(page(), "failed-start-disk-1366x800");
      expect(await settings.innerText()).not.toContain(T.loadFailed.body);
    });
    await bar.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => page().getByRole("tab").count()).toBe(5);
    await expect.poll(() => views(page()).shiftCells.count()).toBe(9);
    await page().getByRole("tab", { name: T.nav.staff }).click();
    await expect.poll(() => page().locator("[data-screen=staff] tbody tr").count()).toBe(3);
  });

  it("tells the month's concerns, the shifts a staff change warns of and the roles' usage as not read, and reads each again", async () => {
    const v = views(page());
    const sent = sentCommands(page());
    await page().getByRole("tab", { name: T.nav.shift }).click();
    await expect.poll(() => v.shiftCells.count()).toBe(9);

    // The concerns read again as the wishes dialog closes meet the failing disk: the toolbar tells
    // them as not read, never as a month without concerns, and its button opens the failure.
    const concerns = page().locator("[data-screen=shift-toolbar]").getByRole("button", { name: new RegExp(T.toolbar.concerns) });
    const panel = page().locator("[data-screen=concerns]");
    await whileDiskFails(server, store(), async () => {
      await v.openWishes();
      await v.closeWishes();
      await expect.poll(() => concerns.innerText()).toBe("⚠ " + T.toolbar.concernsUnread);
      await concerns.click();
      await expect.poll(() => panel.locator("[data-load-failed]").count()).toBe(1);
      expect(await panel.innerText()).toContain(storePlaceUnreadable);
      expect(await panel.innerText()).not.toContain(T.concerns.none);
      await screenshot(page(), "failed-concerns-disk-1366x800");
    });
    await panel.getByRole("button", { name: T.loadFailed.retry }).click();
    // Read again, the panel and the toolbar count the same lines.
    const title = page().locator(`[id="${await panel.getAttribute("aria-labelledby")}"]`);
    const linesOf = (text: string) => Array.from({ length: 100 }, (_, n) => n).find((n) => T.concerns.title(n) === text);
    await expect.poll(async () => linesOf(await title.innerText())).toBeGreaterThan(0);
    const lines = linesOf(await title.innerText())!;
    expect(await panel.locator("[data-load-failed]").count()).toBe(0);
    await panel.getByRole("button", { name: T.concerns.close }).last().click();
    await expect.poll(() => concerns.innerText()).toBe("⚠ " + T.toolbar.concerns + " " + lines);

    // The month after fails to load. Its shifts were not read, so a member leaving 在籍 is saved
    // only once they are: the editor tells the failure with a retry, then asks with their shifts.
    const editor = page().getByRole("dialog", { name: T.staffForm.titleEdit });
    const unread = editor.locator("[data-shifts-unread]");
    const beforeSave = await whileDiskFails(server, store(), async () => {
      await v.nextMonth();
      await expect.poll(() => v.grid.locator("[data-load-failed]").count()).toBe(1);
      await page().getByRole("tab", { name: T.nav.staff }).click();
      await page().locator("[data-screen=staff] tbody tr", { hasText: T.format.person("佐藤") }).click();
      await editor.getByRole("button", { name: /くわしい条件/ }).click();
      await editor.getByRole("radio", { name: T.option.status.leave }).check();
      const mark = sent.since();
      await editor.getByRole("button", { name: T.staffForm.save, exact: true }).click();
      await expect.poll(() => unread.locator("[data-load-failed]").count()).toBe(1);
      expect(await unread.innerText()).toContain(T.staffForm.shiftsUnread);
      expect(await unread.innerText()).toContain(storePlaceUnreadable);
      return mark;
    });
    await unread.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => unread.count()).toBe(0);
    await editor.getByRole("button", { name: T.staffForm.save, exact: true }).click();
    const question = page().getByRole("dialog", { name: T.confirm.title });
    await expect.poll(() => question.innerText()).toContain(T.check.statusHidesShift("佐藤", 3).split("\n")[0]);
    await question.getByRole("button", { name: T.confirm.cancel }).click();
    await editor.getByRole("button", { name: T.staffForm.cancel, exact: true }).click();
    await page().getByRole("dialog", { name: T.confirm.title }).getByRole("button", { name: T.confirm.close }).click();
    await expect.poll(() => editor.count()).toBe(0);
    expect(sent.after(beforeSave)).not.toContain("save_staff");

    // Each role's usage that failed is told in its row with a retry, never left waiting.
    const rows = page().getByRole("region", { name: T.roleCard.title }).locator("tbody tr");
    const count = await whileDiskFails(server, store(), async () => {
      await page().getByRole("tab", { name: T.nav.conditions }).click();
      await expect.poll(() => rows.locator("[data-load-failed]").count()).toBeGreaterThan(0);
      const all = await rows.count();
      await expect.poll(() => rows.locator("[data-load-failed]").count()).toBe(all);
      expect(await rows.first().innerText()).toContain(storePlaceUnreadable);
      await screenshot(page(), "failed-role-usage-disk-1366x800");
      return all;
    });
    await rows.first().getByRole("button", { name: T.loadFailed.retry }).click();
    const [first] = ((await invokeInPage(page(), "list_roles")) as { ok: { id: number }[] }).ok;
    const u = ((await invokeInPage(page(), "role_usage", { id: first.id })) as { ok: { staff: number; needs: number; dayNeeds: number; coverage: number } }).ok;
    await expect.poll(() => rows.first().locator("td").nth(1).innerText()).toBe(T.roleCard.usedBy(u.staff, u.needs, u.dayNeeds, u.coverage));
    expect(await rows.locator("[data-load-failed]").count()).toBe(count - 1);
  });

  it("tells the setup's counts and a pattern's use as not read, never as none, and reads them again", async () => {
    expect(await invokeInPage(page(), "set_setup_step", { step: 3 })).toEqual({ ok: null });
    // The page starts on the setup's counts; their read meets the failing disk, the rest of the start not.
    const held = await holdCommands(page(), (name) => name === "get_needs");
    await page().reload();
    const wizard = page().locator("[data-screen=setup]");
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("3");
    await expect.poll(() => held.names()).toContain("get_needs");
    await whileDiskFails(server, store(), async () => {
      await held.open();
      await expect.poll(() => wizard.locator("[data-load-failed]").count()).toBe(1);
      expect(await wizard.innerText()).toContain(storePlaceUnreadable);
      expect(await wizard.getByPlaceholder("0").count()).toBe(0);
      await screenshot(page(), "failed-setup-counts-disk-1366x800");
    });
    await wizard.getByRole("button", { name: T.loadFailed.retry }).click();
    const fields = wizard.getByPlaceholder("0");
    await expect.poll(() => fields.count()).toBeGreaterThan(0);
    expect(await wizard.locator("[data-load-failed]").count()).toBe(0);
    const patterns = ((await invokeInPage(page(), "list_patterns")) as { ok: ShiftPattern[] }).ok;
    const needs = ((await invokeInPage(page(), "get_needs", { dayKind: "normal" })) as { ok: { roleId: number; patternId: number; count: number }[] }).ok;
    const stored = needs.filter((c) => c.patternId === patterns[0].id).map((c) => String(c.count));
    expect(stored.length).toBeGreaterThan(0);
    expect((await fields.evaluateAll((inputs) => inputs.map((i) => (i as HTMLInputElement).value))).filter((v) => v !== "")).toEqual(stored);

    // Deleting a pattern asks with its shifts in use as read: a count that failed is told, no question.
    await wizard.getByRole("button", { name: T.setup.back, exact: true }).click();
    await expect.poll(() => wizard.getAttribute("data-step")).toBe("2");
    await whileDiskFails(server, store(), async () => {
      await wizard.getByRole("button", { name: T.conditions.remove }).first().click();
      await expect.poll(() => wizard.getByRole("alert").allInnerTexts()).toContain(storePlaceUnreadable);
      expect(await page().getByRole("dialog").count()).toBe(0);
    });
    await wizard.getByRole("button", { name: T.conditions.remove }).first().click();
    const question = page().getByRole("dialog", { name: T.confirm.title });
    // Three people with three shifts in each of two months, all of the first pattern.
    await expect.poll(() => question.innerText()).toContain(T.check.deletePattern(patterns[0].name, 18).split("\n")[2]);
    await question.getByRole("button", { name: T.confirm.cancel }).click();
    expect(await invokeInPage(page(), "set_setup_step", { step: 9 })).toEqual({ ok: null });
  });
});

// Another program that holds the store's log index for as long as it runs (the locks every reader
// of the store takes in turn, as a backup or sync tool may keep them for a while): a read of the
// store waits some seconds, then fails. Answers what lets it go.
function holdStoreReads(store: string): Promise<() => Promise<void>> {
  const script = [
    "import fcntl, os, sys, time",
    "fd = os.open(sys.argv[1] + '-shm', os.O_RDWR)",
    "while True:",
    "    try:",
    // The read marks of the log index: from byte 120 on, locks 3 to 7.
    "        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 5, 123, 0)",
    "        break",
    "    except OSError:",
    "        time.sleep(0.01)",
    "print('held', flush=True)",
    "sys.stdin.read()",
  ];
  return holdWithPython(script, [store]);
}

describe("views whose store another program holds", () => {
  let server: Server;
  let browser: Browser;
  let dataDir: string;
  let staffIds: number[];
  const page = () => browser.page;

  beforeAll(async () => {
    ({ dataDir, staffIds } = await seededStore());
    server = await startServer(dataDir);
    browser = await openPage(server);
    await views(page()).shiftCells.nth(8).waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  // The page's loads of `names` wait until the store is held; one of them (`failing`) then meets
  // the held store and fails, and the others go on once it is let go.
  async function loadWhileHeld(names: string[], failing: string, start: () => Promise<void>, failed: () => Promise<number>) {
    const held = await holdCommands(page(), (name) => names.includes(name));
    await start();
    await expect.poll(() => names.every((n) => held.names().includes(n))).toBe(true);
    const letGo = await holdStoreReads(join(dataDir, "shift.db"));
    try {
      await held.release(failing);
      await expect.poll(failed, { timeout: 40_000 }).toBe(1);
    } finally {
      await letGo();
      await held.open();
    }
  }

  it("tells the month and its wishes as failed while held, and reads them again once let go", { timeout: 120_000 }, async () => {
    const v = views(page());
    await loadWhileHeld(
      ["list_calendar", "list_wishes", "build_plan_input", "list_assignments"],
      "list_wishes",
      () => v.nextMonth(),
      () => v.grid.locator("[data-load-failed]").count(),
    );
    const shown = await v.grid.innerText();
    await screenshot(page(), "failed-month-held-1366x800");
    expect(shown).toContain(T.loadFailed.title);
    // Waiting for the other program is what helps here: the card says so.
    expect(shown).toContain(T.loadFailed.body);
    expect(await v.cells.count()).toBe(0);
    expect(await v.grid.locator("[data-foot], [data-staffing]").count()).toBe(0);

    await v.openWishes();
    await expect.poll(() => v.wishes.locator("[data-load-failed]").count()).toBe(1);
    expect(await v.wishes.locator("[data-wish]").count()).toBe(0);
    await v.closeWishes();

    await v.grid.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => v.shiftCells.count()).toBe(9);
    await v.openWishes();
    await expect.poll(() => v.wishes.locator(`[data-wish="${staffIds[0]}#2"]`).innerText()).toBe(T.wishes.mustMark);
    await v.closeWishes();
  });

  it("tells the month's records as failed while held, and reads them again once let go", { timeout: 120_000 }, async () => {
    const v = views(page());
    await loadWhileHeld(
      ["work_report", "list_actual", "legal_report"],
      "list_actual",
      () => page().getByRole("tab", { name: T.nav.records }).click(),
      () => v.records.locator("[data-load-failed]").count(),
    );
    const shown = await v.records.innerText();
    expect(shown).toContain(T.loadFailed.body);
    expect(shown).not.toContain(T.records.changedCount(0));
    expect(await v.records.locator("td[data-date]").count()).toBe(0);

    await v.records.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => v.records.locator("td[data-date]").count()).toBeGreaterThan(0);
    expect(await v.records.innerText()).toContain(T.records.changedCount(1));
  });

  it("tells the month's concerns as not read while held, and reads them again once let go", { timeout: 120_000 }, async () => {
    const v = views(page());
    await page().getByRole("tab", { name: T.nav.shift }).click();
    await expect.poll(() => v.shiftCells.count()).toBe(9);
    const concerns = page().locator("[data-screen=shift-toolbar]").getByRole("button", { name: new RegExp(T.toolbar.concerns) });
    const unread = "⚠ " + T.toolbar.concernsUnread;
    await loadWhileHeld(
      ["diagnose_current"],
      "diagnose_current",
      async () => {
        await v.openWishes();
        await v.closeWishes();
      },
      async () => ((await concerns.count()) === 1 && (await concerns.innerText()) === unread ? 1 : 0),
    );
    await concerns.click();
    const panel = page().locator("[data-screen=concerns]");
    await expect.poll(() => panel.locator("[data-load-failed]").count()).toBe(1);
    // Waiting for the other program is what helps here: the card says so.
    expect(await panel.innerText()).toContain(T.loadFailed.body);
    expect(await panel.innerText()).not.toContain(T.concerns.none);
    await panel.getByRole("button", { name: T.loadFailed.retry }).click();
    await expect.poll(() => panel.locator("[data-load-failed]").count()).toBe(0);
    await panel.getByRole("button", { name: T.concerns.close }).last().click();
    await expect.poll(() => concerns.innerText()).toMatch(new RegExp("^⚠ " + T.toolbar.concerns + " \\d+$"));
  });
});
