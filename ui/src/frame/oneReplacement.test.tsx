import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { CT } from "../dictionary/company";
import { CompanyStartCard } from "../screens/company/frame/CompanyStartCard";
import { UpdateCard } from "../screens/settings/UpdateCard";
import { CarryDialog } from "../screens/shift/CarryDialog";
import { MakeDialog } from "../screens/shift/MakeDialog";
import { ShiftCopiesDialog } from "../screens/shift/ShiftCopiesDialog";
import { BackupsCard } from "../screens/store/BackupsCard";
import { pageReload } from "./pageReload";
import { StoreSwitcher } from "../screens/store/StoreSwitcher";
import { monthStore } from "../stores/monthStore";
import { shiftTableStore } from "../stores/shiftTableStore";
import { staffStore } from "../stores/staffStore";
import { ShiftGrid } from "../screens/shift/ShiftGrid";
import { deferred, installFakeHost, markLoaded, refusedAs, type FakeHost } from "../testing/testBridge";
import { GoOnQuestion } from "./GoOnQuestion";
import { dataBeingReplaced, type Replacement } from "./replacing";
import { pressOnceSeen, seenOnce } from "../testing/testQuestion";
import { dayLabel } from "./time";
import { leaveFields } from "./windowClose";
import { ReplacingStatus } from "./ReplacingStatus";
import { ScreenName } from "./screenName";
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
  // Opens what asks for it, where it is asked for in a dialog of its own (a confirmation), until that
  // dialog may be answered.
  open?: (on: HTMLElement) => Promise<void>;
  // Asks for it, once opened.
  press: (on: HTMLElement) => Promise<void>;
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
    open: async (on) => {
      await click(on, "＋ 店舗を追加");
      fireEvent.change(screen.getByRole("textbox", { name: "追加する店舗名" }), { target: { value: "三号店" } });
      await seenOnce(screen.getByRole("button", { name: "追加してこの店舗を開く" }));
    },
    press: () => click(document.body, "追加してこの店舗を開く"),
  },
  restore: {
    what: "restore",
    command: "restore_backup",
    reads: {
      list_auto_backups: () => [{ path: "/d/backup/auto-2026-05-01_0900.hrvbk", madeAt: "2026-05-01_0900", bytes: 10, auto: true }],
      check_backup: () => ({ kind: "ok", version: 14, staff: 2, shifts: 3 }),
    },
    screen: () => <BackupsCard />,
    open: async (on) => {
      await click(on, T.backup.autoRestore);
      await seenOnce(screen.getByRole("button", { name: T.backup.confirmYes }));
    },
    press: () => click(document.body, T.backup.confirmYes),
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
    open: async (on) => {
      await click(on, CT.start.open);
      await seenOnce(screen.getByRole("button", { name: CT.start.start }));
    },
    press: () => click(screen.getByRole("dialog", { name: CT.start.dialogLabel }), CT.start.start),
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
  // What the line above the page says, without its button.
  const said = () => status.querySelector("[role=status] span")?.textContent ?? "";
  return { change, replaced, views, status, sent, said, host };
}

const rest = { staffId: 1, date: "2026-05-03", duty: { kind: "rest" } as const };
const waitingWords = (a: Action) => T.change.savingBeforeReplacing(T.change.replacements[a.what].will);
const runningWords = (a: Action) => T.change.replacingNow(T.change.replacements[a.what].doing);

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
    await first.open?.(p.views[0]);
    await second.open?.(p.views[1]);
    const changed = shiftTableStore.getState().changeMany(2026, 5, [rest]);
    await first.press(p.views[0]);
    expect(p.sent(first.command)).toBe(0);
    expect(p.said()).toBe(waitingWords(first));

    await second.press(p.views[1]);
    // Told as every refusal is, on the screen it was asked on.
    const refusal = T.change.anotherReplacing(T.change.replacements[first.what].doing);
    expect(within(p.views[1]).getAllByRole("alert").map((a) => a.textContent)).toContainEqual(expect.stringContaining(refusal));
    // Not made for the page's reason, not the month's: its conditions are not blamed.
    expect(p.views[1].textContent).not.toContain(T.make.failedTitle);
    expect(p.sent(second.command)).toBe(0);
    // A change asked meanwhile (the page beneath takes no press, but a field left saves) is made on the
    // data shown: it is waited for too, and reaches the store before the first runs.
    const meanwhile = shiftTableStore.getState().changeMany(2026, 5, [{ ...rest, date: "2026-05-04" }]);

    p.change.resolve(null);
    await settle();
    await changed;
    await meanwhile;
    expect(p.sent(first.command)).toBe(1);
    const order = p.host.names();
    expect(order.lastIndexOf("set_assignment")).toBeLessThan(order.indexOf(first.command));
    expect(p.said()).toBe(runningWords(first));
    p.replaced.get(first.command)!.resolve(first.what === "make" || first.what === "carry" ? made : first.what === "update" ? "offline" : null);
    await settle();
    expect(p.sent(second.command)).toBe(0);
    // What starts the page over keeps the page shut until it has gone, and lets what sent it away
    // speak alone; the rest read back first.
    const leaves = startsOver.includes(first.what);
    expect(pageReload.run).toHaveBeenCalledTimes(leaves ? 1 : 0);
    expect(p.said()).toBe("");
    expect(dataBeingReplaced()).toBe(leaves);
  });

  it.each(Object.keys(actions) as Replacement[])("%s asked alone waits for the change, tells so, then runs", async (key) => {
    const action = actions[key];
    const p = page(action);
    await settle();
    await action.open?.(p.views[0]);
    const changed = shiftTableStore.getState().changeMany(2026, 5, [rest]);
    await action.press(p.views[0]);
    expect(p.sent(action.command)).toBe(0);
    expect(p.said()).toBe(waitingWords(action));
    p.change.resolve(null);
    await settle();
    await changed;
    expect(p.sent(action.command)).toBe(1);
    expect(p.said()).toBe(runningWords(action));
  });
});

// A change of the month table that the store refused, told above the table once its popover was left
// (Escape), as the user then finds it: unread, made good (the same change made again and stored), or
// closed by its ✕. Against it, each action that replaces the data shown, and the window's close.
// Unread, each asks one question, naming the member and the day, and where the reason is: 戻る leaves
// all as it was, sends nothing and says nothing; asked again, going on runs it once.
// Acted on, nothing is asked.
describe("a refused change on screen, against each replacement and the close", () => {
  type State = "unread" | "made good" | "closed";
  const states: State[] = ["unread", "made good", "closed"];
  const cases = [...(Object.keys(actions) as Replacement[]), "close" as const].flatMap((what) => states.map((state) => [what, state] as const));
  const notice = () => document.querySelector<HTMLElement>("[data-refusals]");
  const question = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });
  const cell = (day: number) => T.change.cellOf("佐藤", 2026, dayLabel(2026, 5, day - 1));
  const held = (...days: number[]) => days.map((day) => ({ what: cell(day), screen: T.nav.shift, refused: true }));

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
    render(
      <ScreenName.Provider value={T.nav.shift}>
        <ShiftGrid />
      </ScreenName.Provider>,
    );
    render(<GoOnQuestion />);
    await settle();
    const rest = async (day: number) => {
      fireEvent.click(document.querySelector<HTMLElement>(`[data-cell="1#${day - 1}"]`)!);
      await settle();
      fireEvent.click(screen.getByRole("button", { name: T.popover.makeRest }));
      await settle();
    };
    await rest(1);
    fireEvent.keyDown(window, { key: "Escape" });
    await settle();
    expect(notice()!.textContent).toContain(T.change.notSaved + BUSY);
    refuse = false;
    if (state === "made good") await rest(1);
    if (state === "closed") fireEvent.click(within(notice()!).getByRole("button", { name: T.confirm.close }));
    await settle();
    expect(notice() === null).toBe(state !== "unread");
    // The action's screen is opened once the table is left: a dialog among them is modal.
    const view = action ? render(action.screen()).container : null;
    await settle();
    return {
      view,
      rest,
      sent: (command: string) => host.names().filter((n) => n === command).length,
      refuse: (on: boolean) => void (refuse = on),
      answer: (command: string, answer: FakeHost["answers"][string]) => void (host.answers[command] = answer),
    };
  }

  it.each(cases)("%s with the refusal %s", async (what, state) => {
    if (what === "close") {
      await refusedOnScreen(null, state);
      expect(await act(() => leaveFields())).toBe(state === "unread" ? T.change.refusedAtClose(held(1)) : null);
      return;
    }
    const action = actions[what];
    const p = await refusedOnScreen(action, state);
    await action.open?.(p.view!);
    await action.press(p.view!);
    if (state !== "unread") {
      expect(question()).toBeNull();
      expect(p.sent(action.command)).toBe(1);
      return;
    }
    const go = T.change.replacements[what].go;
    expect(question()!.textContent).toContain(T.change.goOnBody(held(1), go));
    // Nothing beneath the question says it is already under way.
    expect(p.view!.textContent).not.toContain(T.change.replacements[what].doing);
    expect(p.view!.textContent).not.toContain(T.make.working);
    expect(p.sent(action.command)).toBe(0);
    // 戻る: the dialog below the question stays as it was, and nothing is said.
    const before = p.view!.textContent;
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await settle();
    expect(question()).toBeNull();
    expect(p.sent(action.command)).toBe(0);
    expect(notice()!.textContent).toContain(T.change.notSaved + BUSY);
    expect(within(p.view!).queryAllByRole("alert")).toEqual([]);
    expect(p.view!.textContent).toBe(before);

    await action.press(p.view!);
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(go) }));
    await settle();
    expect(question()).toBeNull();
    expect(p.sent(action.command)).toBe(1);
    // What the user went on without is gone: the month made anew does not say it of its cells, and
    // nothing asks of it again.
    expect(notice()).toBeNull();
  });

  // The question holds the one replacement: another asked meanwhile (the update at the page's start,
  // say) is refused in words that say a question waits, and sends nothing; the first then runs as answered.
  it("another replacement asked while the question waits is refused, saying so", async () => {
    const p = await refusedOnScreen(actions.switch, "unread");
    p.answer("apply_update", () => "offline");
    await actions.switch.press(p.view!);
    expect(question()).not.toBeNull();
    await expect(installUpdate()).resolves.toEqual({ refused: T.change.questionWaits });
    expect(p.sent("apply_update")).toBe(0);
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(T.change.replacements.switch.go) }));
    await settle();
    expect(p.sent("switch_store_profile")).toBe(1);
  });

  // The second press of a double-click on 「追加してこの店舗を開く」 lands where the question's way on now
  // stands: it began before the question could be seen, and makes no store.
  it("a double-click on adding a store asks, and its second press answers nothing", async () => {
    const p = await refusedOnScreen(actions.addStore, "unread");
    await actions.addStore.open!(p.view!);
    await actions.addStore.press(p.view!);
    const goOn = within(question()!).getByRole("button", { name: T.change.goOn(T.change.replacements.addStore.go) });
    fireEvent.click(goOn, { detail: 2 });
    await settle();
    expect(question()).not.toBeNull();
    expect(p.sent("create_store_profile")).toBe(0);
  });

  // A change of the table on its way as the switch is pressed (another program holds the store) is
  // waited for; refused, the switch asks, naming it with the one on screen before. 戻る keeps the
  // store open with both refusals; nothing was stored.
  it("a change refused while the switch waits for it is asked about, with the rest", async () => {
    const p = await refusedOnScreen(actions.switch, "unread");
    const held2 = deferred<unknown>();
    p.answer("set_assignment", () => held2.promise);
    await p.rest(2);
    await actions.switch.press(p.view!);
    expect(question()).toBeNull();
    expect(p.sent("switch_store_profile")).toBe(0);
    held2.reject(refusedAs(BUSY, "busy"));
    await settle();
    for (const day of [1, 2]) expect(question()!.textContent).toContain(cell(day));
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await settle();
    expect(p.sent("switch_store_profile")).toBe(0);
    expect(p.sent("set_assignment")).toBe(2);
  });
});
