import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { GoOnQuestion } from "../../frame/GoOnQuestion";
import type { Staff, WorkDayRow } from "../../frame/records";
import { ReplacingDeclined, replacingData } from "../../frame/replacing";
import { ScreenName } from "../../frame/screenName";
import { unsavedNow } from "../../frame/unsaved";
import { leaveFields } from "../../frame/windowClose";
import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";
import { staffStore } from "../../stores/staffStore";
import { deferred, installFakeHost, markLoaded, refusedAs, storesAsStarted, type FakeHost } from "../../testing/testBridge";
import { pressOnceSeen } from "../../testing/testQuestion";
import { RecordsTab } from "./RecordsTab";

// The editor of a day's worked hours, holding what it has not saved, against every way out of it.

const BUSY = "ほかのソフトがお店のデータを使っています。";
const WHO = "花子さん　4月1日（水）";
const records0 = recordsStore.getState();

const settle = () => act(() => vi.advanceTimersByTimeAsync(50));
const editor = () => screen.queryByRole("dialog", { name: T.actual.title });
const startField = () => within(editor()!).getByLabelText<HTMLInputElement>(T.actual.start);
// The editor's own question as it is left, and the page's before the data shown is replaced.
const asked = () => screen.queryByRole("dialog", { name: T.confirm.title });
const goOnAsked = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });

const planned: WorkDayRow = { staffId: 1, date: "2026-04-01", day: 0, worked: true, startMin: 540, endMin: 1020, breakMin: 0, workMin: 480, nightMin: 0, isActual: false };

let host: FakeHost;
beforeEach(() => {
  vi.useFakeTimers();
  recordsStore.setState(records0, true);
  host = installFakeHost({
    work_report: () => ({ records: [planned], cost: { basis: "plan", staff: [], total: 0, ratesUnset: [], actualDays: 0 } }),
    list_actual: () => [],
    legal_report: () => ({ findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false }),
    set_actual: () => Promise.reject(refusedAs(BUSY, "busy")),
  });
  monthStore.setState({
    year: 2026,
    month: 4,
    store: { name: "まる", openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 9, hasPin: false },
    calendar: [],
    rules: null,
  });
  staffStore.setState({ staff: [{ id: 1, name: "花子", status: "active" } as Staff] });
  markLoaded();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  storesAsStarted();
  delete window.__harvoBridge;
});

// The records screen with the editor open on a planned day (9:00〜17:00).
async function editorOpen() {
  render(
    <ScreenName.Provider value={T.nav.records}>
      <RecordsTab />
      <GoOnQuestion />
    </ScreenName.Provider>,
  );
  await settle();
  fireEvent.click(document.querySelector<HTMLElement>('td[data-date="2026-04-01"]')!);
  await settle();
  expect(startField().value).toBe("9:00");
}

// A time typed; where the store is to refuse it, saved: the editor then says it was not saved.
async function hold(refused: boolean) {
  fireEvent.change(startField(), { target: { value: "9:30" } });
  if (!refused) return;
  await pressOnceSeen(within(editor()!).getByRole("button", { name: T.actual.save }));
  await settle();
  expect(within(editor()!).getByRole("alert").textContent).toBe(T.change.notSaved + BUSY);
}

// The dialog's own ways out.
type OwnWay = "escape" | "beside" | "x" | "cancel";
const ownWays: OwnWay[] = ["escape", "beside", "x", "cancel"];

async function leaveBy(way: OwnWay) {
  const dialog = editor()!;
  if (way === "escape") {
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    fireEvent.keyUp(document.activeElement ?? document.body, { key: "Escape" });
  } else if (way === "beside") {
    await pressOnceSeen(dialog);
  } else {
    const buttons = within(dialog).getAllByRole("button", { name: T.actual.cancel });
    // The ✕ in the head comes first, the foot's やめる after it.
    await pressOnceSeen(buttons[way === "x" ? 0 : 1]);
  }
  await settle();
}

describe("the worked-hours editor holding what it has not saved", () => {
  const named = (refused: boolean) => [{ what: T.actual.held(WHO), screen: T.nav.records, refused }];

  it.each([false, true])("is named by the window's close (refused: %s)", async (refused) => {
    await editorOpen();
    await hold(refused);
    let said: string | null = null;
    await act(async () => void (said = await leaveFields()));
    expect(said).toBe(refused ? T.change.refusedAtClose(named(refused)) : T.change.typedAtClose(named(refused)));
  });

  // A replacement of the data shown asks first, naming it: 戻る keeps the editor as it was; going on
  // closes it, and the replacement runs once.
  it.each([false, true])("is asked about before the data shown is replaced (refused: %s)", async (refused) => {
    await editorOpen();
    await hold(refused);
    const ran = { n: 0 };
    const update = () =>
      replacingData("update", async () => void ran.n++).then(
        () => true,
        (e) => {
          if (e instanceof ReplacingDeclined) return false;
          throw e;
        },
      );
    const first = update();
    await settle();
    expect(goOnAsked()!.textContent).toContain(T.change.goOnBody(named(refused), T.change.replacements.update.go));
    await pressOnceSeen(within(goOnAsked()!).getByRole("button", { name: T.change.goBack }));
    await expect(first).resolves.toBe(false);
    expect(ran.n).toBe(0);
    expect(startField().value).toBe("9:30");

    const second = update();
    await settle();
    await pressOnceSeen(within(goOnAsked()!).getByRole("button", { name: T.change.goOn(T.change.replacements.update.go) }));
    await expect(second).resolves.toBe(true);
    await settle();
    expect(ran.n).toBe(1);
    expect(editor()).toBeNull();
    expect(unsavedNow()).toEqual([]);
  });

  // Every way out of the dialog asks in the words of what it holds: やめる there keeps the editor and
  // what it holds; 閉じる closes it and lets it go.
  it.each(ownWays.flatMap((way) => [false, true].map((refused) => [way, refused] as const)))(
    "asks before it is left by %s (refused: %s)",
    async (way, refused) => {
      await editorOpen();
      await hold(refused);
      await leaveBy(way);
      const question = asked()!;
      expect(within(question).getByText(refused ? T.check.refusedDiscard : T.check.discard)).toBeTruthy();
      await pressOnceSeen(within(question).getByRole("button", { name: T.confirm.cancel }));
      await settle();
      expect(asked()).toBeNull();
      expect(startField().value).toBe("9:30");
      expect(unsavedNow().map((h) => [h.what, h.refused])).toEqual([[T.actual.held(WHO), refused]]);

      await leaveBy(way);
      await pressOnceSeen(within(asked()!).getByRole("button", { name: T.confirm.close }));
      await settle();
      expect(editor()).toBeNull();
      expect(unsavedNow()).toEqual([]);
      expect(host.names().filter((n) => n === "set_actual")).toHaveLength(refused ? 1 : 0);
    },
  );

  // What the editor shows is what is stored: it holds nothing, and every way out goes at once.
  it.each(ownWays)("typed back to the day as stored, is left by %s at once", async (way) => {
    await editorOpen();
    fireEvent.change(startField(), { target: { value: "9:30" } });
    fireEvent.change(startField(), { target: { value: "09:00" } });
    expect(unsavedNow()).toEqual([]);
    let said: string | null = "";
    await act(async () => void (said = await leaveFields()));
    expect(said).toBeNull();
    await leaveBy(way);
    expect(asked()).toBeNull();
    expect(editor()).toBeNull();
  });

  // While its save is on its way, nothing leaves the editor; a refusal that comes is told in it, and
  // held.
  it("stays while its save runs, and holds the refusal that comes", async () => {
    const held = deferred<unknown>();
    host.answers.set_actual = () => held.promise;
    await editorOpen();
    fireEvent.change(startField(), { target: { value: "9:30" } });
    await pressOnceSeen(within(editor()!).getByRole("button", { name: T.actual.save }));
    await leaveBy("escape");
    expect(asked()).toBeNull();
    expect(editor()).not.toBeNull();
    held.reject(refusedAs(BUSY, "busy"));
    await settle();
    expect(within(editor()!).getByRole("alert").textContent).toBe(T.change.notSaved + BUSY);
    expect(unsavedNow().map((h) => [h.what, h.refused])).toEqual([[T.actual.held(WHO), true]]);
  });
});
