import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { savedBeforeLeaving } from "../../frame/savesOnTheirWay";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { deferred, installFakeHost, type FakeHost } from "../../testing/testBridge";
import { BackupsCard } from "./BackupsCard";
import { backupSizeText, backupTimeText, fileNameOf } from "./backupTexts";
import { pageReload, takeSaidBeforeReload } from "../../frame/pageReload";
import { pressOnceSeen } from "../../testing/testQuestion";

async function settle() {
  await act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
}

const reload = vi.fn();
// A restore's reload comes 900 ms after it: on a clock of the test's own, so that none is left to
// fire inside a later test.
beforeEach(() => {
  vi.useFakeTimers();
  reload.mockReset();
  pageReload.run = reload;
  // What an earlier test's page left to say once started over is not this page's.
  takeSaidBeforeReload();
});
afterEach(() => {
  cleanup();
  vi.clearAllTimers();
  vi.useRealTimers();
  delete window.__harvoBridge;
});

const STORE_PLACE_UNREADABLE = "店のデータを置いている場所から読み込めません。パソコンを再起動してから、もう一度お試しください。";

const argsOf = (h: FakeHost, name: string) => h.calls.filter((c) => c[0] === name).map((c) => c[1]);

async function card(answers: FakeHost["answers"], dialogs: { open?: unknown[]; save?: unknown[] } = {}) {
  const h = installFakeHost({ list_auto_backups: () => [], ...answers });
  const opens = [...(dialogs.open ?? [])];
  const saves = [...(dialogs.save ?? [])];
  const asked: unknown[] = [];
  window.__harvoBridge!.openDialog = (o) => (asked.push(["open", o]), Promise.resolve(opens.shift() as string | null));
  window.__harvoBridge!.saveDialog = (o) => (asked.push(["save", o]), Promise.resolve(saves.shift() as string | null));
  render(<BackupsCard />);
  await settle();
  return { h, asked };
}

describe("backup texts", () => {
  it.each([
    ["2026-01-05_1432-before-restore", "2026年1月5日 14:32（元に戻す直前）"],
    ["2026-01-05_1432-before-restore-3", "2026年1月5日 14:32（元に戻す直前）"],
    ["2026-12-25_0905", "2026年12月25日 09:05"],
    ["2026-12-25", ""],
    ["unknown_0000", ""],
    ["x2026-12-25_0905", ""],
  ])("copy made at %s reads %s", (madeAt, text) => expect(backupTimeText(madeAt)).toBe(text));

  it.each([
    [1572864, "1.5 メガバイト"],
    [0, "0.0 メガバイト"],
    [104857600, "100.0 メガバイト"],
  ])("%d bytes read %s", (bytes, text) => expect(backupSizeText(bytes)).toBe(text));

  it.each([
    ["/home/a/ハルボ-2026.hrvbk", "ハルボ-2026.hrvbk"],
    ["C:\\Users\\a\\x.hrvbk", "x.hrvbk"],
    ["plain.hrvbk", "plain.hrvbk"],
    ["/home/a/", "/home/a/"],
  ])("file name of %s is %s", (path, name) => expect(fileNameOf(path)).toBe(name));
});

describe("backups card", () => {
  it("shows the empty list, and one row per copy with its time and size", async () => {
    await card({});
    expect(screen.getByText(T.backup.autoEmpty)).toBeTruthy();
    cleanup();
    await card({
      list_auto_backups: () => [
        { path: "/d/backup/auto-2026-01-06_0900.hrvbk", madeAt: "2026-01-06_0900", bytes: 1572864, auto: true },
        { path: "/d/backup/auto-2026-01-05_1432-before-restore.hrvbk", madeAt: "2026-01-05_1432-before-restore", bytes: 2048, auto: true },
      ],
    });
    expect([...document.querySelectorAll("li")].map((li) => li.textContent)).toEqual([
      "2026年1月6日 09:00" + "1.5 メガバイト" + T.backup.autoRestore,
      "2026年1月5日 14:32（元に戻す直前）" + "0.0 メガバイト" + T.backup.autoRestore,
    ]);
  });

  it("tells a list that failed to load with a retry, never as no copies, and reads it again", async () => {
    let fail = true;
    const copy = { path: "/d/backup/auto-2026-01-06_0900.hrvbk", madeAt: "2026-01-06_0900", bytes: 10, auto: true };
    await card({ list_auto_backups: () => (fail ? Promise.reject(STORE_PLACE_UNREADABLE) : [copy]) });
    expect(document.querySelector("[data-load-failed]")?.textContent).toContain(STORE_PLACE_UNREADABLE);
    expect(screen.queryByText(T.backup.autoEmpty)).toBeNull();
    // The list's failure is the list's, announced as its card: the card's line for what the user did
    // stays clear.
    expect(screen.getAllByRole("alert").map((a) => a.hasAttribute("data-load-failed"))).toEqual([true]);
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: T.loadFailed.retry }));
    await settle();
    expect(document.querySelector("[data-load-failed]")).toBeNull();
    expect([...document.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["2026年1月6日 09:00" + "0.0 メガバイト" + T.backup.autoRestore]);
  });

  it("cancelling the save dialog calls nothing further", async () => {
    const { h, asked } = await card({ backup_file_name: () => "ハルボ-2026-01-06_0900.hrvbk" }, { save: [null] });
    fireEvent.click(screen.getByText(T.backup.makeBtn));
    await settle();
    expect(asked).toEqual([["save", { defaultPath: "ハルボ-2026-01-06_0900.hrvbk", filters: [{ name: T.backup.fileLabel, extensions: ["hrvbk"] }] }]]);
    expect(h.names()).toEqual(["list_auto_backups", "backup_file_name"]);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("saves to the chosen path, reloads the list and names the file; a refusal shows its text", async () => {
    let fail = false;
    const { h } = await card(
      {
        backup_file_name: () => "ハルボ-x.hrvbk",
        make_backup: () => (fail ? Promise.reject("その場所には保存できません。別の場所を選んでください。") : null),
      },
      { save: ["/media/usb/控え.hrvbk", "/d/shift.db"] },
    );
    fireEvent.click(screen.getByText(T.backup.makeBtn));
    await settle();
    expect(argsOf(h, "make_backup")).toEqual([{ path: "/media/usb/控え.hrvbk" }]);
    expect(h.names().filter((n) => n === "list_auto_backups")).toHaveLength(2);
    expect(screen.getByRole("status").textContent).toBe(T.backup.made("控え.hrvbk"));
    fail = true;
    fireEvent.click(screen.getByText(T.backup.makeBtn));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("その場所には保存できません。別の場所を選んでください。");
  });

  it.each([
    ["not_ours", T.backup.notOurs],
    ["too_new", T.backup.tooNew],
  ])("a file that is %s is refused without a dialog", async (kind, text) => {
    const { h } = await card(
      { check_backup: () => ({ kind, version: null, staff: null, shifts: null }) },
      { open: ["/home/a/memo.txt"] },
    );
    fireEvent.click(screen.getByText(T.backup.restoreBtn));
    await settle();
    expect(argsOf(h, "check_backup")).toEqual([{ path: "/home/a/memo.txt" }]);
    expect(screen.getByRole("alert").textContent).toBe(text);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("asks before restoring a file, with zero for unknown counts, and the Escape key closes the question", async () => {
    const { h } = await card(
      { check_backup: () => ({ kind: "ok", version: 14, staff: null, shifts: null }) },
      { open: ["/media/usb/控え.hrvbk"] },
    );
    fireEvent.click(screen.getByText(T.backup.restoreBtn));
    await settle();
    expect(screen.getByRole("dialog").textContent).toContain(T.backup.confirmBody("控え.hrvbk", 0, 0));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(h.names()).not.toContain("restore_backup");
  });

  it("restores a copy from the list and reloads the page 900 ms later", async () => {
    const { h } = await card({
      list_auto_backups: () => [{ path: "/d/backup/auto-2026-01-06_0900.hrvbk", madeAt: "2026-01-06_0900", bytes: 10, auto: true }],
      check_backup: () => ({ kind: "ok", version: 14, staff: 3, shifts: 40 }),
      restore_backup: () => null,
    });
    fireEvent.click(screen.getByText(T.backup.autoRestore));
    await settle();
    expect(screen.getByRole("dialog").textContent).toContain(T.backup.confirmBody("2026年1月6日 09:00", 3, 40));
    await pressOnceSeen(screen.getByText(T.backup.confirmYes));
    await settle();
    expect(argsOf(h, "restore_backup")).toEqual([{ path: "/d/backup/auto-2026-01-06_0900.hrvbk" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe(T.backup.restored);
    vi.advanceTimersByTime(899);
    expect(reload).not.toHaveBeenCalled();
    // Until the page has gone, its screens of the store replaced take no change.
    await expect(shiftTableStore.getState().changeMany(2026, 5, [{ staffId: 1, date: "2026-05-01", duty: { kind: "rest" } }])).rejects.toThrow(
      T.change.replacing,
    );
    vi.advanceTimersByTime(1);
    expect(reload).toHaveBeenCalledTimes(1);
    // The page that follows tells why that change was not taken.
    expect(takeSaidBeforeReload()).toBe(T.change.replacing);
  });

  it("restores once a change of the month table on its way has answered, in the store it was made in", async () => {
    const { h } = await card({
      list_auto_backups: () => [{ path: "/d/backup/auto-2026-01-06_0900.hrvbk", madeAt: "2026-01-06_0900", bytes: 10, auto: true }],
      check_backup: () => ({ kind: "ok", version: 14, staff: 3, shifts: 40 }),
      restore_backup: () => null,
    });
    const change = deferred<void>();
    void savedBeforeLeaving(change.promise);
    fireEvent.click(screen.getByText(T.backup.autoRestore));
    await settle();
    await pressOnceSeen(screen.getByText(T.backup.confirmYes));
    await settle();
    expect(h.names()).not.toContain("restore_backup");
    change.resolve();
    await settle();
    expect(argsOf(h, "restore_backup")).toHaveLength(1);
  });

  async function failedRestore(trouble: FakeHost["answers"]) {
    const { h } = await card({
      list_auto_backups: () => [{ path: "/d/b.hrvbk", madeAt: "2026-01-06_0900", bytes: 10, auto: true }],
      check_backup: () => ({ kind: "ok", version: 14, staff: 1, shifts: 0 }),
      restore_backup: () => Promise.reject("disk is full"),
      ...trouble,
    });
    fireEvent.click(screen.getByText(T.backup.autoRestore));
    await settle();
    await pressOnceSeen(screen.getByText(T.backup.confirmYes));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    return h;
  }

  it.each([
    ["no trouble", { startup_trouble: () => null }],
    ["another trouble", { startup_trouble: () => "broken" }],
    ["no answer", {}],
  ])("a failed restore with %s closes the question and says the data is untouched, with the reason", async (_, trouble) => {
    await failedRestore(trouble);
    expect(screen.getByRole("alert").textContent).toBe(T.backup.failed + "\u3000" + T.err.diskFull);
    expect(reload).not.toHaveBeenCalled();
  });

  it("a failed restore that left the program on its stand-in starts the page over, which then shows that trouble and why", async () => {
    const h = await failedRestore({ startup_trouble: () => "readonly" });
    expect(h.names().slice(-2)).toEqual(["restore_backup", "startup_trouble"]);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(takeSaidBeforeReload()).toBe(T.backup.failed + "\u3000" + T.err.diskFull);
    expect(takeSaidBeforeReload()).toBeNull();
  });

  const twoStores = { activeId: 2, stores: [{ id: 1, name: "本店" }, { id: 2, name: "駅前店" }] };
  it.each([
    ["the open store's name", true, () => twoStores, T.backup.confirmStore("駅前店")],
    ["that the name could not be read", true, () => Promise.reject("disk I/O error"), T.backup.confirmStoreUnknown],
    ["that the name could not be read, for a list without it", true, () => ({ ...twoStores, activeId: 3 }), T.backup.confirmStoreUnknown],
    ["nothing of a store where the card is asked not to", false, () => twoStores, null],
  ])("the question before a restore says %s", async (_, namesOpenStore, list, line) => {
    installFakeHost({
      list_auto_backups: () => [{ path: "/d/b.hrvbk", madeAt: "2026-01-06_0900", bytes: 10, auto: true }],
      check_backup: () => ({ kind: "ok", version: 14, staff: 1, shifts: 0 }),
      list_store_profiles: list,
    });
    render(<BackupsCard namesOpenStore={namesOpenStore} />);
    await settle();
    fireEvent.click(screen.getByText(T.backup.autoRestore));
    await settle();
    const said = [...screen.getByRole("dialog").querySelectorAll("p")].map((p) => p.textContent);
    const named = [T.backup.confirmStore("駅前店"), T.backup.confirmStore("本店"), T.backup.confirmStoreUnknown];
    expect(said.filter((t) => named.includes(t ?? ""))).toEqual(line === null ? [] : [line]);
    expect(said).toContain(T.backup.confirmWarn);
  });
});
