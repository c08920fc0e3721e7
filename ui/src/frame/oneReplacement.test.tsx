import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { CT } from "../dictionary/company";
import { CompanyStartCard } from "../screens/company/frame/CompanyStartCard";
import { UpdateCard } from "../screens/settings/UpdateCard";
import { CarryDialog } from "../screens/shift/CarryDialog";
import { MakeDialog } from "../screens/shift/MakeDialog";
import { ShiftCopiesDialog } from "../screens/shift/ShiftCopiesDialog";
import { BackupsCard } from "../screens/store/BackupsCard";
import { pageReload } from "../screens/store/pageReload";
import { StoreSwitcher } from "../screens/store/StoreSwitcher";
import { monthStore } from "../stores/monthStore";
import { shiftTableStore } from "../stores/shiftTableStore";
import { staffStore } from "../stores/staffStore";
import { ShiftGrid } from "../screens/shift/ShiftGrid";
import { deferred, installFakeHost, markLoaded, refusedAs, type FakeHost } from "../stores/testBridge";
import { GoOnQuestion } from "./GoOnQuestion";
import { dataBeingReplaced, leaveFields, offerLeavingToHost, UNREAD_FOR_MS, type Replacement } from "./leaving";
import { ReplacingStatus } from "./ReplacingStatus";
import { installUpdate } from "./update";

const month0 = monthStore.getState();
const shifts0 = shiftTableStore.getState();
const staff0 = staffStore.getState();
const made = { before: [], after: [], filled: 0, total: 0, elapsedMs: 1 };
const startsOver: Replacement[] = ["switch", "addStore", "restore", "company"];
const BUSY = "ほかのソフトがお店のデータを使っています。";

// Each action that replaces the data shown, as the user asks for it on its own screen: what its
// screen reads, the command that replaces, and the presses that ask for it.
interface Action {
  what: Replacement;
  command: string;
  reads: FakeHost["answers"];
  screen: () => ReactElement;
  press: (on: HTMLElement) => Promise<void>;
  // Asks for it again where the user chose to stay (戻る) and its screen is as it was; else `press`.
  again?: (on: HTMLElement) => Promise<void>;
}

const click = async (on: HTMLElement, name: string) => {
  fireEvent.click(within(on).getByRole("button", { name }));
  await settle();
};

const actions: Record<Replacement, Action> = {
  switch: {
    what: "switch",
    command: "switch_store_profile",
    reads: { list_store_profiles: () => ({ activeId: 1, stores: [{ id: 1, name: "本店" }, { id: 2, name: "二号店" }] }) },
    screen: () => <StoreSwitcher disabled={false} />,
    press: (on) => click(on, "二号店"),
  },
  addStore: {
    what: "addStore",
    command: "create_store_profile",
    reads: {
      list_store_profiles: () => ({ activeId: 1, stores: [{ id: 1, name: "本店" }] }),
      switch_store_profile: () => null,
    },
    screen: () => <StoreSwitcher disabled={false} />,
    press: async (on) => {
      await click(on, "＋ 店舗を追加");
      fireEvent.change(within(on).getByRole("textbox", { name: "追加する店舗名" }), { target: { value: "三号店" } });
      await click(on, "追加してこの店舗を開く");
    },
    again: (on) => click(on, "追加してこの店舗を開く"),
  },
  restore: {
    what: "restore",
    command: "restore_backup",
    reads: {
      list_auto_backups: () => [{ path: "/d/backup/auto-2026-05-01_0900.hrvbk", madeAt: "2026-05-01_0900", bytes: 10, auto: true }],
      check_backup: () => ({ kind: "ok", version: 14, staff: 2, shifts: 3 }),
    },
    screen: () => <BackupsCard />,
    press: async (on) => {
      await click(on, T.backup.autoRestore);
      fireEvent.click(screen.getByRole("button", { name: T.backup.confirmYes }));
      await settle();
    },
    again: async () => {
      fireEvent.click(screen.getByRole("button", { name: T.backup.confirmYes }));
      await settle();
    },
  },
  monthCopy: {
    what: "monthCopy",
    command: "restore_shift_backup",
    reads: { list_shift_backups: () => [{ id: 4, note: "シフトを作る", createdAt: "2026-04-20 10:00", rows: 3 }] },
    screen: () => <ShiftCopiesDialog onClose={() => undefined} />,
    press: (on) => click(on, T.shiftBackup.restore),
  },
  make: {
    what: "make",
    command: "make_shift",
    reads: { diagnose_before: () => [] },
    screen: () => <MakeDialog onClose={() => undefined} onShowConcerns={() => undefined} />,
    press: (on) => click(on, T.make.go),
  },
  carry: {
    what: "carry",
    command: "carry_last_month",
    reads: { carry_preview: () => ({ fromYear: 2026, fromMonth: 4, lastCount: 3, draftCount: 3 }) },
    screen: () => <CarryDialog onClose={() => undefined} onShowConcerns={() => undefined} />,
    press: (on) => click(on, T.carry.go),
  },
  company: {
    what: "company",
    command: "company_enable",
    reads: {},
    screen: () => <CompanyStartCard />,
    press: async (on) => {
      await click(on, CT.start.open);
      await actions.company.again!(on);
    },
    again: async () => {
      fireEvent.click(within(screen.getByRole("dialog", { name: CT.start.dialogLabel })).getByText(CT.start.start));
      await settle();
    },
  },
  update: {
    what: "update",
    command: "apply_update",
    reads: {
      update_state: () => ({ current: "1.3.0", checkOn: true, lastChecked: null, found: "1.4.0", shouldCheck: false, canInstall: true, blocked: "" }),
    },
    screen: () => <UpdateCard />,
    press: (on) => click(on, T.update.install),
  },
};

// A press as the user makes it: the pointer down, then the click; no time passes.
async function userPress(button: HTMLElement) {
  fireEvent.pointerDown(button);
  fireEvent.click(button);
  await microtasks();
}

// Lets the answers the page is waiting on come, and no time pass.
const microtasks = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });

// Lets every answer and every timer the page is waiting on come, the make dialog's shortest working
// view and the reload after a restore among them.
async function settle() {
  await act(async () => {
    for (let i = 0; i < 4; i++) await vi.advanceTimersByTimeAsync(500);
  });
}

// The month table's change on its way while the store is slow, held until the test lets it go,
// and each replacing command held as well, so that what the page says while it runs can be read.
// The table's writes take turns across tests: none is left waiting after its test, failed or not.
let held = deferred<unknown>();

function page(...shown: Action[]) {
  const change = (held = deferred<unknown>());
  const replaced = new Map<string, ReturnType<typeof deferred<unknown>>>();
  const answers: FakeHost["answers"] = {
    set_assignment: () => change.promise,
    list_assignments: () => [],
    diagnose_current: () => [],
    legal_report: () => ({ findings: [] }),
    startup_trouble: () => null,
  };
  for (const a of Object.values(actions)) {
    const answer = deferred<unknown>();
    replaced.set(a.command, answer);
    answers[a.command] = () => answer.promise;
  }
  for (const a of shown) Object.assign(answers, a.reads);
  const host = installFakeHost(answers);
  markLoaded();
  const views = shown.map((a) => render(a.screen()).container);
  const status = render(<ReplacingStatus />).container;
  render(<GoOnQuestion />);
  const sent = (command: string) => host.names().filter((n) => n === command).length;
  return { change, replaced, views, status, sent };
}

const rest = { staffId: 1, date: "2026-05-03", duty: { kind: "rest" } as const };
const waitingWords = (a: Action) => T.change.savingBeforeReplacing(T.change.replacements[a.what].will);
const runningWords = (a: Action) => T.change.replacingNow(T.change.replacements[a.what].doing);

// The page hears the user's presses as in the window.
beforeAll(offerLeavingToHost);
beforeEach(() => {
  vi.useFakeTimers();
  pageReload.run = vi.fn();
  monthStore.setState({ year: 2026, month: 5 });
  staffStore.setState({ staff: [{ id: 1, name: "佐藤", status: "active", roleIds: [] }] as never });
});
afterEach(() => {
  held.resolve(null);
  cleanup();
  vi.clearAllTimers();
  vi.useRealTimers();
  monthStore.setState(month0, true);
  shiftTableStore.setState(shifts0, true);
  staffStore.setState(staff0, true);
  delete window.__harvoBridge;
});

// A second action asked while the first waits for the table's changes would run, once they answer,
// on whatever the first put in place of the data it was asked on: it is refused, in words on its own
// screen, and the first runs as it would alone. The page tells that it saves the changes first.
describe("one replacement of the data shown at a time", () => {
  const pairs: [Replacement, Replacement][] = [
    ...(["restore", "monthCopy", "make", "carry", "company", "update"] as const).map((second) => ["switch", second] as [Replacement, Replacement]),
    ...(["restore", "monthCopy", "make", "carry", "company", "update"] as const).map((first) => [first, "switch"] as [Replacement, Replacement]),
  ];

  it.each(pairs)("%s waits for a change; %s asked meanwhile is refused with why, and only the first runs", async (firstKey, secondKey) => {
    const [first, second] = [actions[firstKey], actions[secondKey]];
    const p = page(first, second);
    await settle();
    const changed = shiftTableStore.getState().changeMany(2026, 5, [rest]);
    await first.press(p.views[0]);
    expect(p.sent(first.command)).toBe(0);
    expect(p.status.textContent).toBe(waitingWords(first));

    await second.press(p.views[1]);
    // Told as every refusal is, on the screen it was asked on.
    const refusal = T.change.anotherReplacing(T.change.replacements[first.what].doing);
    expect(within(p.views[1]).getAllByRole("alert").map((a) => a.textContent)).toContainEqual(expect.stringContaining(refusal));
    // Not made for the page's reason, not the month's: its conditions are not blamed.
    expect(p.views[1].textContent).not.toContain(T.make.failedTitle);
    expect(p.sent(second.command)).toBe(0);
    // A change asked meanwhile is refused as well.
    await expect(shiftTableStore.getState().changeMany(2026, 5, [{ ...rest, date: "2026-05-04" }])).rejects.toThrow(T.change.replacing);

    p.change.resolve(null);
    await settle();
    await changed;
    expect(p.sent(first.command)).toBe(1);
    expect(p.status.textContent).toBe(runningWords(first));
    p.replaced.get(first.command)!.resolve(first.what === "make" || first.what === "carry" ? made : first.what === "update" ? "offline" : null);
    await settle();
    expect(p.sent(second.command)).toBe(0);
    // What starts the page over keeps the page shut until it has gone, and lets what sent it away
    // speak alone; the rest read back first.
    const leaves = startsOver.includes(first.what);
    expect(pageReload.run).toHaveBeenCalledTimes(leaves ? 1 : 0);
    expect(p.status.textContent).toBe("");
    expect(dataBeingReplaced()).toBe(leaves);
  });

  it.each(Object.keys(actions) as Replacement[])("%s asked alone waits for the change, tells so, then runs", async (key) => {
    const action = actions[key];
    const p = page(action);
    await settle();
    const changed = shiftTableStore.getState().changeMany(2026, 5, [rest]);
    await action.press(p.views[0]);
    expect(p.sent(action.command)).toBe(0);
    expect(p.status.textContent).toBe(waitingWords(action));
    p.change.resolve(null);
    await settle();
    await changed;
    expect(p.sent(action.command)).toBe(1);
    expect(p.status.textContent).toBe(runningWords(action));
  });
});

// A change of the month table that the store refused, told above the table once its popover was left
// (Escape), as the user then finds it: unread, made good (the same change made again and stored), or
// closed by its ✕; the moment in which it came has passed. Against it, each action that replaces the
// data shown, and the window's close. Unread, each asks one question, naming where the reason is:
// 戻る (Escape) leaves all as it was and sends nothing, and asked again, going on runs it. Acted on,
// nothing is asked.
describe("a refused change on screen, against each replacement and the close", () => {
  type State = "unread" | "made good" | "closed";
  const states: State[] = ["unread", "made good", "closed"];
  const cases = [...(Object.keys(actions) as Replacement[]), "close" as const].flatMap((what) => states.map((state) => [what, state] as const));
  const notice = () => document.querySelector<HTMLElement>("[data-refusals]");
  const question = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });

  // The month table beside the action's screen; 佐藤's change of the 1st refused, then acted on as
  // `state` says. Answers the action's view and how often a command was sent.
  async function refusedOnScreen(action: Action | null, state: State) {
    let refuse = true;
    const host = installFakeHost({
      set_assignment: () => (refuse ? Promise.reject(refusedAs(BUSY, "busy")) : null),
      list_assignments: () => [],
      diagnose_current: () => [],
      legal_report: () => ({ findings: [] }),
      startup_trouble: () => null,
      ...action?.reads,
      ...(action ? { [action.command]: () => new Promise(() => undefined) } : {}),
    });
    monthStore.setState({
      store: { name: "本店", openWeekdays: 127, openFrom: 540, openTo: 1080, costLocked: false, setupStep: 9, hasPin: false },
      patterns: [],
    });
    markLoaded();
    render(<ShiftGrid />);
    const view = action ? render(action.screen()).container : null;
    render(<GoOnQuestion />);
    await settle();
    const rest = async () => {
      fireEvent.click(document.querySelector<HTMLElement>('[data-cell="1#0"]')!);
      await settle();
      fireEvent.click(screen.getByRole("button", { name: T.popover.makeRest }));
      await settle();
    };
    await rest();
    fireEvent.keyDown(window, { key: "Escape" });
    await settle();
    expect(notice()!.textContent).toContain(T.change.notSaved + BUSY);
    refuse = false;
    if (state === "made good") await rest();
    if (state === "closed") fireEvent.click(within(notice()!).getByRole("button", { name: T.confirm.close }));
    await act(() => vi.advanceTimersByTimeAsync(UNREAD_FOR_MS));
    expect(notice() === null).toBe(state !== "unread");
    return {
      view,
      sent: (command: string) => host.names().filter((n) => n === command).length,
      refuse: (on: boolean) => void (refuse = on),
      answer: (command: string, answer: FakeHost["answers"][string]) => void (host.answers[command] = answer),
    };
  }

  it.each(cases)("%s with the refusal %s", async (what, state) => {
    if (what === "close") {
      await refusedOnScreen(null, state);
      expect(await act(() => leaveFields())).toBe(state === "unread" ? T.change.refusedAtClose([T.nav.shift]) : null);
      return;
    }
    const action = actions[what];
    const p = await refusedOnScreen(action, state);
    await action.press(p.view!);
    if (state !== "unread") {
      expect(question()).toBeNull();
      expect(p.sent(action.command)).toBe(1);
      return;
    }
    const go = T.change.replacements[what].go;
    expect(question()!.textContent).toContain(T.change.goOnBody([T.nav.shift], go));
    expect(p.sent(action.command)).toBe(0);
    // Escape is 戻る, and reaches the question alone: the dialog below it stays.
    fireEvent.keyDown(window, { key: "Escape" });
    await settle();
    expect(question()).toBeNull();
    expect(p.sent(action.command)).toBe(0);
    expect(notice()!.textContent).toContain(T.change.notSaved + BUSY);
    expect(p.view!.textContent).not.toContain("入れかえは行いませんでした");

    await (action.again ?? action.press)(p.view!);
    expect(question()).not.toBeNull();
    fireEvent.click(within(question()!).getByRole("button", { name: T.change.goOn(go) }));
    await settle();
    expect(question()).toBeNull();
    expect(p.sent(action.command)).toBe(1);
  });

  // The question holds the one replacement: another asked meanwhile (the update at the page's start,
  // say) is refused, naming the first, and sends nothing; the first then runs as answered.
  it("another replacement asked while the question waits is refused, naming the first", async () => {
    const p = await refusedOnScreen(actions.switch, "unread");
    p.answer("apply_update", () => "offline");
    await actions.switch.press(p.view!);
    expect(question()).not.toBeNull();
    await expect(installUpdate()).resolves.toEqual({ refused: T.change.anotherReplacing(T.change.replacements.switch.doing) });
    expect(p.sent("apply_update")).toBe(0);
    fireEvent.click(within(question()!).getByRole("button", { name: T.change.goOn(T.change.replacements.switch.go) }));
    await settle();
    expect(p.sent("switch_store_profile")).toBe(1);
  });

  // In the window, whose thread serves the saves, a press made while the change waited reaches the
  // page once the refusal has: both come together, and the refusal was never read. The switch is not
  // made, and says where the reason is; pressed again once it could be read, it asks.
  it("a refusal that came the moment before the press stops it, saying where; a press after that asks", async () => {
    const p = await refusedOnScreen(actions.switch, "closed");
    p.refuse(true);
    fireEvent.click(document.querySelector<HTMLElement>('[data-cell="1#1"]')!);
    await microtasks();
    fireEvent.click(screen.getByRole("button", { name: T.popover.makeRest }));
    await microtasks();
    fireEvent.keyDown(window, { key: "Escape" });
    await microtasks();
    expect(notice()!.textContent).toContain(T.change.notSaved + BUSY);
    await actions.switch.press(p.view!);
    expect(question()).toBeNull();
    expect(p.view!.textContent).toContain(T.change.refusedBeforeReplacing([T.nav.shift]));
    expect(p.sent("switch_store_profile")).toBe(0);

    await actions.switch.press(p.view!);
    expect(question()!.textContent).toContain(T.change.goOnBody([T.nav.shift], T.change.replacements.switch.go));
  });

  // A change of the table on its way as the switch is asked, refused while the user is asked: it is
  // of the screen the question names. Going on leaves it unsaved with the rest; 戻る shows the page
  // again, where it can be read, so a press at once after asks again.
  it.each(["goes on", "stays, and presses again at once"] as const)("a refusal come while the user is asked: the user %s", async (answer) => {
    const p = await refusedOnScreen(actions.switch, "unread");
    const held = deferred<unknown>();
    p.answer("set_assignment", () => held.promise);
    const changed = shiftTableStore.getState().changeMany(2026, 5, [{ ...rest, date: "2026-05-02" }]).catch(() => undefined);
    const pressSwitch = () => userPress(within(p.view!).getByRole("button", { name: "二号店" }));
    await pressSwitch();
    held.reject(refusedAs(BUSY, "busy"));
    await microtasks();
    await changed;
    const go = T.change.replacements.switch.go;
    if (answer === "stays, and presses again at once") {
      await userPress(within(question()!).getByRole("button", { name: T.change.goBack }));
      await pressSwitch();
      expect(p.view!.textContent).not.toContain(T.change.refusedBeforeReplacing([T.nav.shift]));
    }
    await userPress(within(question()!).getByRole("button", { name: T.change.goOn(go) }));
    expect(p.sent("switch_store_profile")).toBe(1);
  });
});
