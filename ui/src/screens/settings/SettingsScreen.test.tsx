import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import { CT } from "../../dictionary/company";
import { dataBeingReplaced } from "../../frame/replacing";
import { updateInstalled } from "../../frame/update";
import type { Store } from "../../frame/records";
import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";
import { deferred, installFakeHost, markLoaded, shopReadAnswers, type FakeHost } from "../../testing/testBridge";
import { SettingsScreen } from "./SettingsScreen";
import { UpdateCard } from "./UpdateCard";
import { longDateText, updateResultText } from "./updateTexts";

const month0 = monthStore.getState();
const records0 = recordsStore.getState();
const store: Store = { name: "まる", openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 9, hasPin: false };

const updateIdle = {
  current: "1.4.0",
  checkOn: true,
  lastChecked: null,
  found: null,
  shouldCheck: false,
  canInstall: false,
  blocked: null,
};

function host(over: FakeHost["answers"] = {}): FakeHost {
  return installFakeHost({
    get_legal_settings: () => ({ nightFromMin: 1320, nightToMin: 1740 }),
    list_auto_backups: () => [],
    update_state: () => updateIdle,
    ...shopReadAnswers,
    get_store: () => store,
    ...over,
  });
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
}

async function show(over: FakeHost["answers"] = {}, s: Store | null = store) {
  const h = host(over);
  monthStore.setState({ store: s, loaded: true });
  markLoaded();
  render(<SettingsScreen />);
  await settle();
  return h;
}

const night = () => within(screen.getByRole("region", { name: T.settings.nightTitle }));
const argsOf = (h: FakeHost, name: string) => h.calls.filter((c) => c[0] === name).map((c) => c[1]);

beforeEach(() => {
  monthStore.setState(month0, true);
  recordsStore.setState(records0, true);
});

afterEach(() => {
  cleanup();
  delete window.__harvoBridge;
});

describe("update texts", () => {
  it.each([
    ["ok", T.update.notRestarted],
    ["not_installed", T.update.notInstalled],
    ["no_space", T.update.noSpace],
    ["backup_failed", T.update.backupFailed],
    ["offline", T.update.offline],
    ["no_update", T.update.latest],
    ["not_ready", T.update.notReady],
    ["failed", T.update.installFailed],
    ["install_failed", T.update.installFailed],
    ["toString", T.update.installFailed],
    [null, T.update.installFailed],
  ])("result %s reads as its text", (kind, text) => expect(updateResultText(kind)).toBe(text));

  it.each([
    ["2025-03-07", "2025年3月7日"],
    ["2026-12-31", "2026年12月31日"],
    ["2025-3-07", ""],
    ["2025-03-07T10:00", ""],
    ["", ""],
    [null, ""],
  ])("long date of %s is %s", (text, shown) => expect(longDateText(text)).toBe(shown));
});

describe("settings screen", () => {
  it("lists its cards in order, and shows the load failure with a retry when there is no store", async () => {
    await show();
    const cards = [...document.querySelectorAll("[data-screen=settings] > div > section")].map((c) =>
      c.getAttribute("aria-label"),
    );
    expect(cards).toEqual([
      T.manual.title,
      T.pin.setTitle,
      T.settings.nightTitle,
      T.legal.title,
      CT.start.title,
      T.backup.title,
      T.update.title,
      T.settings.aboutTitle,
    ]);
    cleanup();
    const h = await show({ get_store: () => Promise.reject("database is locked") }, null);
    act(() => monthStore.setState({ shopStatus: { kind: "failed", error: "いまは読めません" } }));
    expect(screen.getByRole("heading").textContent).toBe(T.loadFailed.title);
    expect(screen.getByText("いまは読めません")).toBeTruthy();
    expect(document.querySelectorAll("[data-screen=settings] section[aria-label]")).toHaveLength(0);
    fireEvent.click(screen.getByText(T.loadFailed.retry));
    await settle();
    expect(h.names()).toContain("get_store");
  });

  it("opens the manual without a mode and shows a refusal inside the card", async () => {
    const h = await show({ open_manual: () => Promise.reject("使い方のファイルが見つかりません") });
    fireEvent.click(screen.getByText(T.manual.open));
    await settle();
    expect(argsOf(h, "open_manual")).toEqual([{ mode: null }]);
    expect(screen.getByRole("alert").textContent).toBe("使い方のファイルが見つかりません");
  });

  it.each([
    ["abc", T.pin.tooShort, null],
    ["    ", T.pin.tooShort, null],
    ["\u3000ab\u3000", T.pin.tooShort, null],
    ["  1234 ", null, "1234"],
    ["暗証番号", null, "暗証番号"],
  ])("a PIN typed as %j", async (typed, refusal, sent) => {
    recordsStore.setState({ unlockedUntil: Date.now() + 60_000 });
    const h = await show({ set_cost_lock: () => null, get_store: () => ({ ...store, costLocked: true }) });
    fireEvent.change(screen.getByPlaceholderText(T.pin.newPin), { target: { value: typed } });
    fireEvent.click(screen.getByText(T.pin.savePin));
    await settle();
    if (refusal) {
      expect(screen.getByRole("alert").textContent).toBe(refusal);
      expect(argsOf(h, "set_cost_lock")).toEqual([]);
      expect(recordsStore.getState().isUnlocked()).toBe(true);
    } else {
      expect(argsOf(h, "set_cost_lock")).toEqual([{ on: true, pin: sent }]);
      expect(recordsStore.getState().isUnlocked()).toBe(false);
      expect(screen.getByText("🔒 " + T.pin.turnedOn)).toBeTruthy();
      expect(screen.getByText(T.pin.turnOff)).toBeTruthy();
    }
  });

  it("turns the PIN off without asking for it, locks the costs again and says so", async () => {
    recordsStore.setState({ unlockedUntil: Date.now() + 60_000 });
    const h = await show({ set_cost_lock: () => null, get_store: () => store }, { ...store, costLocked: true });
    fireEvent.click(screen.getByText(T.pin.turnOff));
    await settle();
    expect(argsOf(h, "set_cost_lock")).toEqual([{ on: false, pin: null }]);
    expect(recordsStore.getState().isUnlocked()).toBe(false);
    expect(screen.getByText(T.pin.turnedOff)).toBeTruthy();
    expect(screen.getByPlaceholderText(T.pin.newPin)).toBeTruthy();
  });

  it.each([
    ["22:00", "5:00", ["1320", "1740"]],
    ["0:00", "6:00", ["0", "360"]],
    ["9:00", "9:00", ["540", "1980"]],
    ["21:30", "23:45", ["1290", "1425"]],
  ])("saves the night range %s to %s as %j", async (from, to, sent) => {
    const h = await show({ save_legal_settings: () => null });
    fireEvent.change(night().getByLabelText(T.settings.nightTitle + " はじまり"), { target: { value: from } });
    fireEvent.change(night().getByLabelText(T.settings.nightTitle + " おわり"), { target: { value: to } });
    fireEvent.click(night().getByText(T.staffForm.save));
    await settle();
    expect(argsOf(h, "save_legal_settings")).toEqual([{ pairs: [["night_from_min", sent[0]], ["night_to_min", sent[1]]] }]);
    expect(night().getByText(T.conditions.saved)).toBeTruthy();
  });

  it("shows the stored night end past midnight as a clock time, refuses a bad time and shows a refusal", async () => {
    const h = await show({ save_legal_settings: () => Promise.reject("夜の時間が正しくありません") });
    const from = night().getByLabelText<HTMLInputElement>(T.settings.nightTitle + " はじまり");
    const to = night().getByLabelText<HTMLInputElement>(T.settings.nightTitle + " おわり");
    expect([from.value, to.value]).toEqual(["22:00", "5:00"]);
    fireEvent.change(to, { target: { value: "5時" } });
    fireEvent.click(night().getByText(T.staffForm.save));
    await settle();
    expect(night().getByRole("alert").textContent).toBe(T.check.timeShape);
    expect(argsOf(h, "save_legal_settings")).toEqual([]);
    fireEvent.change(to, { target: { value: "4:00" } });
    fireEvent.click(night().getByText(T.staffForm.save));
    await settle();
    expect(night().getByRole("alert").textContent).toBe(T.change.notSaved + "夜の時間が正しくありません");
  });

  it("tells night hours that cannot be read, never the usual ones to save over them, and reads again", async () => {
    let readable = false;
    const h = await show({
      get_legal_settings: () => (readable ? { nightFromMin: 1260, nightToMin: 1800 } : Promise.reject("database is locked")),
      save_legal_settings: () => null,
    });
    expect(night().queryByLabelText(T.settings.nightTitle + " はじまり")).toBeNull();
    expect(night().queryByText(T.staffForm.save)).toBeNull();
    expect(night().getByText(T.err.busy)).toBeTruthy();
    // The labour-law card is drawn from the same read: its failure is told too, and one read again
    // brings both back.
    const legal = () => screen.getByText(T.legal.title).closest("section")!;
    expect(within(legal()).getByText(T.err.busy)).toBeTruthy();
    readable = true;
    fireEvent.click(night().getByText(T.loadFailed.retry));
    await settle();
    expect(h.names().filter((n) => n === "get_legal_settings")).toHaveLength(2);
    expect(within(legal()).getByText(T.staffForm.save)).toBeTruthy();
    expect(night().getByLabelText<HTMLInputElement>(T.settings.nightTitle + " はじまり").value).toBe("21:00");
    expect(night().getByLabelText<HTMLInputElement>(T.settings.nightTitle + " おわり").value).toBe("6:00");
    expect(argsOf(h, "save_legal_settings")).toEqual([]);
  });
});

describe("update card", () => {
  async function card(over: FakeHost["answers"], checkUpdate?: () => Promise<unknown>) {
    const h = installFakeHost({ update_checked: () => null, set_update_check: () => null, ...over });
    if (checkUpdate) window.__harvoBridge!.checkUpdate = checkUpdate;
    render(<UpdateCard />);
    await settle();
    return h;
  }

  it("tells a state that cannot be read, with no switch set from a guess, and reads again", async () => {
    let readable = false;
    await card({ update_state: () => (readable ? updateIdle : Promise.reject("いまは読めません")) });
    expect(screen.getByText("いまは読めません")).toBeTruthy();
    expect(screen.queryByLabelText(T.update.autoTitle)).toBeNull();
    readable = true;
    fireEvent.click(screen.getByText(T.loadFailed.retry));
    await settle();
    expect(screen.getByText(T.update.current("1.4.0"))).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>(T.update.autoTitle).checked).toBe(true);
  });

  it("shows the version, the last check date and the auto switch, and records a change of the switch", async () => {
    let on = true;
    const h = await card({
      update_state: () => ({ ...updateIdle, checkOn: on, lastChecked: "2025-03-07" }),
      set_update_check: (a) => {
        on = a.on as boolean;
        return null;
      },
    });
    expect(screen.getByText(T.update.current("1.4.0"))).toBeTruthy();
    expect(screen.getByText(T.update.lastChecked("2025年3月7日"))).toBeTruthy();
    const box = screen.getByLabelText<HTMLInputElement>(T.update.autoTitle);
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    await settle();
    expect(argsOf(h, "set_update_check")).toEqual([{ on: false }]);
    expect(box.checked).toBe(false);
    expect(screen.queryByText(T.update.install)).toBeNull();
  });

  it.each([
    [true, false],
    [false, true],
    [true, true],
  ])("a switch that fails (%s) or a state not read after it (%s) is told, the box never left as guessed", async (switchFails, readFails) => {
    const refusal = "この操作は複数店舗の管理画面から行ってください";
    const unread = "店のデータを置いている場所から読み込めません。";
    let on = true;
    let readable = true;
    await card({
      update_state: () => (readable ? { ...updateIdle, checkOn: on } : Promise.reject(unread)),
      set_update_check: (a) => {
        if (switchFails) return Promise.reject(refusal);
        on = a.on as boolean;
        return null;
      },
    });
    const region = () => within(screen.getByRole("region", { name: T.update.title }));
    readable = !readFails;
    fireEvent.click(screen.getByLabelText(T.update.autoTitle));
    await settle();
    // The switch's own line, beside the card of a state not read (announced as an alert too).
    const alerts = region().queryAllByRole("alert");
    expect(alerts.find((a) => !a.hasAttribute("data-load-failed"))?.textContent ?? null).toBe(switchFails ? refusal : null);
    expect(alerts.some((a) => a.hasAttribute("data-load-failed"))).toBe(readFails);
    if (readFails) {
      expect(region().getByText(unread)).toBeTruthy();
      expect(region().queryByLabelText(T.update.autoTitle)).toBeNull();
      readable = true;
      fireEvent.click(region().getByText(T.loadFailed.retry));
      await settle();
    }
    expect(region().getByLabelText<HTMLInputElement>(T.update.autoTitle).checked).toBe(switchFails);
    expect(on).toBe(switchFails);
  });

  it("with a found version and too little space, says why and keeps the install button off", async () => {
    await card({ update_state: () => ({ ...updateIdle, found: "1.5.0", canInstall: false, blocked: "no_space" }) });
    expect(screen.getByText(T.update.found("1.5.0"))).toBeTruthy();
    expect(screen.getByText(T.update.noSpace)).toBeTruthy();
    expect(screen.getByText<HTMLButtonElement>(T.update.install).disabled).toBe(true);
    expect(screen.getByText(T.update.oneWay)).toBeTruthy();
  });

  // Only "nothing newer" is news; the rest are failures, told as every failure is. An "ok" that
  // reaches the page means the program was not started anew: the page takes changes again.
  it.each([
    ["no_update", T.update.latest, "status"],
    ["offline", T.update.offline, "alert"],
    ["install_failed", T.update.installFailed, "alert"],
    [42, T.update.installFailed, "alert"],
    ["ok", T.update.notRestarted, "alert"],
  ])("apply_update answering %j shows %s as a %s and frees the buttons", async (reply, text, role) => {
    updateInstalled.setState({ installed: false });
    let states = 0;
    const answer = deferred<unknown>();
    await card({
      update_state: () => ({ ...updateIdle, found: "1.5.0", canInstall: true, lastChecked: String(++states) }),
      apply_update: () => answer.promise,
    });
    fireEvent.click(screen.getByText(T.update.install));
    // Once it is decided that nothing is to be asked first, it installs, and the buttons wait.
    await settle();
    expect(screen.getByText<HTMLButtonElement>(T.update.installing).disabled).toBe(true);
    expect(screen.getByText<HTMLButtonElement>(T.update.checkNow).disabled).toBe(true);
    answer.resolve(reply);
    await settle();
    expect(screen.getByRole(role).textContent).toBe(text);
    expect(screen.queryByRole(role === "alert" ? "status" : "alert")).toBeNull();
    // Installed, the new version is not offered again: its next start takes it.
    if (reply === "ok") expect(screen.queryByText(T.update.install)).toBeNull();
    else expect(screen.getByText<HTMLButtonElement>(T.update.install).disabled).toBe(false);
    expect(screen.getByText<HTMLButtonElement>(T.update.checkNow).disabled).toBe(false);
    expect(states).toBe(2);
    expect(dataBeingReplaced()).toBe(false);
  });

  it.each([
    ["a newer release", () => Promise.resolve({ version: "2.0.0" }), T.update.found("2.0.0"), ["2.0.0"]],
    ["none", () => Promise.resolve(null), T.update.latest, [null]],
    ["a failed check", () => Promise.reject(new Error("net")), T.update.offline, []],
  ])("check now with %s", async (_what, check, text, recorded) => {
    const h = await card({ update_state: () => updateIdle }, check);
    fireEvent.click(screen.getByText(T.update.checkNow));
    expect(screen.getByText(T.update.checking)).toBeTruthy();
    await settle();
    expect(screen.getByRole("status").textContent).toBe(text);
    expect(argsOf(h, "update_checked").map((a) => a.found)).toEqual(recorded);
    expect(screen.getByText<HTMLButtonElement>(T.update.checkNow).disabled).toBe(false);
  });

  it("check now says not ready when the state is gone by then", async () => {
    let first = true;
    await card({
      update_state: () => {
        if (first) {
          first = false;
          return updateIdle;
        }
        throw "Command update_state not found";
      },
    });
    fireEvent.click(screen.getByText(T.update.checkNow));
    await settle();
    expect(screen.getByRole("status").textContent).toBe(T.update.notReady);
  });
});
