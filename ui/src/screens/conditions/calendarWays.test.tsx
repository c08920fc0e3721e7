import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { GoOnQuestion } from "../../frame/GoOnQuestion";
import type { Role, ShiftPattern } from "../../frame/records";
import { LeavingDropsTyped, ScreenName } from "../../frame/screenName";
import { dateWithWeekday } from "../../frame/time";
import { unsavedNow } from "../../frame/unsaved";
import { monthStore } from "../../stores/monthStore";
import { deferred, installFakeHost, markLoaded, refusedAs, storesAsStarted, type FakeHost } from "../../testing/testBridge";
import { pressOnceSeen } from "../../testing/testQuestion";
import { CalendarCard } from "./CalendarCard";

// The calendar's own ways out, another month and another day: each asks first about what it would
// drop, as leaving the screen does, and drops only what it named.

const BUSY = "ほかのソフトがお店のデータを使っています。";
const roles: Role[] = [{ id: 1, name: "ホール", sortOrder: 1, active: true }];
const patterns: ShiftPattern[] = [{ id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 }];
// The third's count as stored (the normal day's), and one typed over it.
const EARLY = "ホール 早番";
const STORED = "2";
const noteOfThird = T.conditions.dayHeld(dateWithWeekday("2026-05-03"));
const countsOfThird = T.conditions.overrideHeld(dateWithWeekday("2026-05-03"));

const settle = () => act(() => vi.advanceTimersByTimeAsync(50));
const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);
const day = (n: number) => screen.getByRole("button", { name: new RegExp(`^${n}(\\D|$)`) });
const chosen = (n: number) => day(n).getAttribute("aria-pressed") === "true";
const question = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });
const held = () => unsavedNow().map((h) => h.what);
const refuse = () => Promise.reject(refusedAs(BUSY, "busy"));

const choose = async (n: number) => {
  fireEvent.click(day(n));
  await settle();
};
const typeNote = (text: string) => {
  act(() => field(T.conditions.memo).focus());
  fireEvent.change(field(T.conditions.memo), { target: { value: text } });
  act(() => field(T.conditions.memo).blur());
};
const typeCount = (text: string) => fireEvent.change(field(EARLY), { target: { value: text } });

// What the third may hold: a note the store refused (kept by the day whichever day is chosen), its
// headcounts refused, or typed and never sent (kept only while the day is chosen).
interface Held {
  what: string;
  refused: boolean;
  ofTheDay: boolean;
  hold: () => Promise<void>;
  shown: () => boolean;
}
const sources: Record<string, Held> = {
  "a note refused": {
    what: noteOfThird,
    refused: true,
    ofTheDay: false,
    hold: async () => {
      typeNote("棚卸し");
      await settle();
    },
    shown: () => field(T.conditions.memo).value === "棚卸し" && field(T.conditions.memo).getAttribute("aria-invalid") === "true",
  },
  "its headcounts refused": {
    what: countsOfThird,
    refused: true,
    ofTheDay: true,
    hold: async () => {
      typeCount("4");
      fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
      await settle();
    },
    shown: () => field(EARLY).value === "4" && screen.queryByText(BUSY) !== null,
  },
  "its headcounts typed": {
    what: countsOfThird,
    refused: false,
    ofTheDay: true,
    hold: async () => void typeCount("4"),
    shown: () => field(EARLY).value === "4",
  },
};

// Each way out of the third: its button, what the question calls it, and whether it went.
interface Way {
  press: () => void;
  go: string;
  went: () => boolean;
  dropsOnlyTheDays: boolean;
}
const ways: Record<string, Way> = {
  "the next month": {
    press: () => fireEvent.click(screen.getByRole("button", { name: T.toolbar.nextMonth + " ▶" })),
    go: T.change.leaving.otherMonth,
    went: () => monthStore.getState().month === 6,
    dropsOnlyTheDays: false,
  },
  "another day": {
    press: () => fireEvent.click(day(5)),
    go: T.change.leaving.otherDay,
    went: () => chosen(5),
    dropsOnlyTheDays: true,
  },
};

let host: FakeHost;
beforeEach(() => {
  vi.useFakeTimers();
  host = installFakeHost({
    get_needs: () => [{ roleId: 1, patternId: 10, count: Number(STORED) }],
    get_need_override: () => [],
    save_need_override: refuse,
    save_calendar_day: refuse,
    list_calendar: () => [],
    list_wishes: () => [],
    build_plan_input: () => ({ days: [], needs: [] }),
  });
  monthStore.setState({ year: 2026, month: 5, calendar: [], rules: null, patterns });
  markLoaded();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  storesAsStarted();
});

async function drawnOnTheThird() {
  render(
    <ScreenName.Provider value={T.nav.conditions}>
      <LeavingDropsTyped.Provider value={true}>
        <CalendarCard roles={roles} patterns={patterns} onSaved={() => undefined} />
      </LeavingDropsTyped.Provider>
      <GoOnQuestion />
    </ScreenName.Provider>,
  );
  await choose(3);
}

describe("the calendar's ways out", () => {
  const cases = Object.keys(sources).flatMap((s) => Object.keys(ways).map((w) => [s, w] as const));

  // 戻る keeps everything as it was: the day, what it shows, and what is held; going on goes, and
  // nothing of the third is held any more.
  it.each(cases)("%s, going to %s", async (sourceName, wayName) => {
    const s = sources[sourceName];
    const w = ways[wayName];
    await drawnOnTheThird();
    await s.hold();
    expect(held()).toEqual([s.what]);

    w.press();
    await settle();
    if (w.dropsOnlyTheDays && !s.ofTheDay) {
      // The note stays with its day: nothing is asked, and it is shown there again.
      expect(question()).toBeNull();
      expect(w.went()).toBe(true);
      expect(held()).toEqual([s.what]);
      await choose(3);
      expect(s.shown()).toBe(true);
      return;
    }
    expect(question()!.textContent).toContain(T.change.goOnBody([{ what: s.what, screen: T.nav.conditions, refused: s.refused }], w.go));
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await settle();
    expect(question()).toBeNull();
    expect(w.went()).toBe(false);
    expect(chosen(3)).toBe(true);
    expect(s.shown()).toBe(true);
    expect(held()).toEqual([s.what]);

    w.press();
    await settle();
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(w.go) }));
    await settle();
    expect(w.went()).toBe(true);
    expect(held()).toEqual([]);
    expect(screen.queryByText(BUSY)).toBeNull();
    if (!w.dropsOnlyTheDays) return;
    await choose(3);
    expect(field(EARLY).value).toBe(STORED);
  });

  it.each(Object.keys(ways))("asks nothing going to %s where the counts were typed back to the stored ones", async (wayName) => {
    await drawnOnTheThird();
    typeCount("4");
    typeCount(STORED);
    expect(held()).toEqual([]);
    ways[wayName].press();
    await settle();
    expect(question()).toBeNull();
    expect(ways[wayName].went()).toBe(true);
  });

  // Not a way out: the day stays, and so does what was typed for it, over the cells of its new kind.
  it("keeps the counts typed for a day that is closed meanwhile", async () => {
    let closed = false;
    host.answers.save_calendar_day = () => void (closed = true);
    host.answers.list_calendar = () => (closed ? [{ date: "2026-05-03", kind: "closed", note: "" }] : []);
    await drawnOnTheThird();
    typeCount("4");
    fireEvent.click(screen.getByRole("button", { name: T.conditions.kind.closed }));
    await settle();
    expect(day(3).getAttribute("data-kind")).toBe("closed");
    expect(field(EARLY).value).toBe("4");
    expect(held()).toEqual([countsOfThird]);
  });

  // Another day drops the third's headcounts, never its note, which stays with the third.
  it("names only the day's headcounts going to another day, and going on keeps the note", async () => {
    await drawnOnTheThird();
    await sources["a note refused"].hold();
    await sources["its headcounts typed"].hold();
    ways["another day"].press();
    await settle();
    expect(question()!.textContent).toBe(
      T.change.goOnTitle +
        T.change.goOnBody([{ what: countsOfThird, screen: T.nav.conditions, refused: false }], T.change.leaving.otherDay) +
        T.change.goBack +
        T.change.goOn(T.change.leaving.otherDay),
    );
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(T.change.leaving.otherDay) }));
    await settle();
    expect(chosen(5)).toBe(true);
    expect(held()).toEqual([noteOfThird]);
    await choose(3);
    expect(sources["a note refused"].shown()).toBe(true);
    expect(field(EARLY).value).toBe(STORED);
  });

  // A note is saved as its field is left, which the press of a way out does: the way waits for that
  // save, and a refusal that comes meanwhile is asked about where the way drops it.
  it.each(Object.keys(ways))("waits going to %s for the note left as it was pressed", async (wayName) => {
    const w = ways[wayName];
    const answer = deferred<unknown>();
    host.answers.save_calendar_day = () => answer.promise;
    await drawnOnTheThird();
    typeNote("棚卸し");
    w.press();
    await settle();
    expect(w.went()).toBe(false);
    answer.reject(refusedAs(BUSY, "busy"));
    await settle();
    if (w.dropsOnlyTheDays) {
      expect(question()).toBeNull();
    } else {
      expect(question()!.textContent).toContain(noteOfThird);
      await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(w.go) }));
      await settle();
    }
    expect(w.went()).toBe(true);
  });
});
