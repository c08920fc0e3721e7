import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState, type ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { CalendarCard } from "../screens/conditions/CalendarCard";
import { CoverageCard } from "../screens/conditions/CoverageCard";
import { DayNeedsCard } from "../screens/conditions/DayNeedsCard";
import { PatternTableCard } from "../screens/conditions/PatternTableCard";
import { RoleTableCard } from "../screens/conditions/RoleTableCard";
import { StoreInfoCard } from "../screens/conditions/StoreInfoCard";
import { SetupWizard } from "../screens/setup/SetupWizard";
import { ShiftGrid } from "../screens/shift/ShiftGrid";
import { StaffEditor } from "../screens/staff/StaffEditor";
import { StoreSwitcher } from "../screens/store/StoreSwitcher";
import { monthKey, monthStore } from "../stores/monthStore";
import { staffStore } from "../stores/staffStore";
import { deferred, installFakeHost, markLoaded, refusedAs, storesAsStarted, type FakeHost } from "../testing/testBridge";
import { GoOnQuestion } from "./GoOnQuestion";
import { goOnWithout } from "./goOnWithout";
import { emptyStaffInput, type CoverageGroup, type Role, type ShiftPattern, type Store } from "./records";
import { ReplacingDeclined, replacingData } from "./replacing";
import { LeavingDropsTyped, ScreenName } from "./screenName";
import { pressOnceSeen } from "../testing/testQuestion";
import { dateWithWeekday, dayLabel } from "./time";
import { unsavedNow } from "./unsaved";
import { leaveFields } from "./windowClose";

const BUSY = "ほかのソフトがお店のデータを使っています。";
const roles: Role[] = [{ id: 1, name: "ホール", sortOrder: 1, active: true }];
const patterns: ShiftPattern[] = [{ id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 }];
const coverage: CoverageGroup[] = [{ id: 3, name: "朝", roleIds: [1], normal: 1, busy: 1, quiet: 0, sortOrder: 1 }];
const shop: Store = { name: "本店", openWeekdays: 127, openFrom: 540, openTo: 1080, costLocked: false, setupStep: 9, hasPin: false };
const none = () => undefined;

const settle = () => act(() => vi.advanceTimersByTimeAsync(50));
const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);
const question = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });
const typeAndLeave = async (label: string, text: string) => {
  act(() => field(label).focus());
  fireEvent.change(field(label), { target: { value: text } });
  act(() => field(label).blur());
  await settle();
};

// Each thing a screen may hold unsaved: the screen that tells it (and whether leaving that screen drops
// what was typed there unasked, as the shop's conditions and the set-up do), what the question calls
// it, whether the store refused it or it was only typed, what drops it besides the page going, how the
// user comes to hold it, and whether the screen still holds it.
interface Source {
  screen: string;
  dropsTyped?: boolean;
  what: string;
  refused: boolean;
  lostWith: "screen" | "month";
  draw: () => ReactElement;
  hold: () => Promise<void>;
  held: () => boolean;
}

// The person editor as its screen opens it: let go, it closes.
function EditorOpen() {
  const [open, setOpen] = useState(true);
  const close = () => setOpen(false);
  return open && <StaffEditor initial={{ ...emptyStaffInput, id: 7, name: "花子" }} roles={roles} onSave={async () => undefined} onClose={close} onAddRole={async () => undefined} />;
}

// A card with a save button of its own, typed into, and saved where the store is to refuse it.
function ownSave(what: string, draw: () => ReactElement, label: string, typed: string, refused: boolean): Source {
  return {
    screen: T.nav.conditions,
    dropsTyped: true,
    what,
    refused,
    lostWith: "screen",
    draw,
    hold: async () => {
      await settle();
      fireEvent.change(field(label), { target: { value: typed } });
      if (refused) fireEvent.click(screen.getByRole("button", { name: T.staffForm.save }));
      await settle();
    },
    held: () => field(label).value === typed,
  };
}
const storeCard = (refused: boolean) =>
  ownSave(T.conditions.storeTitle, () => <StoreInfoCard store={shop} onSaved={none} />, T.conditions.storeName, "本店・南口", refused);
const needsCard = (refused: boolean) =>
  ownSave(
    T.conditions.needsTitle + "（" + T.conditions.kind.normal + "）",
    () => <DayNeedsCard roles={roles} patterns={patterns} onSaved={none} />,
    "ホール 早番",
    "2",
    refused,
  );

const invalid = (label: string) => field(label).getAttribute("aria-invalid") === "true";

const sources: Record<string, Source> = {
  "a month cell refused": {
    screen: T.nav.shift,
    what: T.change.cellOf("佐藤", 2026, dayLabel(2026, 5, 0)),
    refused: true,
    lostWith: "month",
    draw: () => <ShiftGrid />,
    hold: async () => {
      fireEvent.click(document.querySelector<HTMLElement>('[data-cell="1#0"]')!);
      await settle();
      fireEvent.click(screen.getByRole("button", { name: T.popover.makeRest }));
      await settle();
      fireEvent.keyDown(window, { key: "Escape" });
      await settle();
    },
    held: () => document.querySelector("[data-refusals]") !== null,
  },
  "a pattern row refused": {
    screen: T.nav.conditions,
    what: T.conditions.patternHeld("早番"),
    refused: true,
    lostWith: "screen",
    draw: () => <PatternTableCard patterns={patterns} onSaved={none} />,
    hold: () => typeAndLeave(`${T.conditions.colName} 1`, "朝番"),
    held: () => invalid(`${T.conditions.colName} 1`) && field(`${T.conditions.colName} 1`).value === "朝番",
  },
  "a role row refused": {
    screen: T.nav.conditions,
    what: T.roleCard.held("ホール"),
    refused: true,
    lostWith: "screen",
    draw: () => <RoleTableCard roles={roles} onSaved={none} />,
    hold: () => typeAndLeave(`${T.roleCard.colName} ホール`, "ホール係"),
    held: () => invalid(`${T.roleCard.colName} ホール`),
  },
  "a calendar row refused": {
    screen: T.nav.conditions,
    what: T.conditions.dayHeld(dateWithWeekday("2026-05-03")),
    refused: true,
    lostWith: "screen",
    draw: () => <CalendarCard roles={roles} patterns={patterns} onSaved={none} />,
    hold: async () => {
      fireEvent.click(screen.getByRole("button", { name: /^3(\D|$)/ }));
      await settle();
      await typeAndLeave(T.conditions.memo, "棚卸し");
    },
    held: () => invalid(T.conditions.memo),
  },
  "a coverage row refused": {
    screen: T.nav.conditions,
    what: T.conditions.groupHeld("朝"),
    refused: true,
    lostWith: "screen",
    draw: () => <CoverageCard coverage={coverage} roles={roles} onSaved={none} />,
    hold: () => typeAndLeave(T.conditions.groupName, "朝の人"),
    held: () => invalid(T.conditions.groupName),
  },
  "お店のこと refused": storeCard(true),
  "お店のこと typed": storeCard(false),
  "必要な人数 refused": needsCard(true),
  "必要な人数 typed": needsCard(false),
  "the set-up's first step typed": {
    screen: T.setup.title,
    dropsTyped: true,
    what: T.conditions.storeTitle,
    refused: false,
    lostWith: "screen",
    draw: () => <SetupWizard onDone={none} onOpenSettings={none} />,
    hold: async () => void fireEvent.change(screen.getByPlaceholderText(T.setup.storeNamePlaceholder), { target: { value: "まる" } }),
    held: () => screen.getByPlaceholderText<HTMLInputElement>(T.setup.storeNamePlaceholder).value === "まる",
  },
  "the add-store name typed": {
    screen: T.nav.shift,
    what: "追加する店舗名「三号店」",
    refused: false,
    lostWith: "screen",
    draw: () => <StoreSwitcher disabled={false} />,
    hold: async () => {
      await settle();
      fireEvent.click(screen.getByRole("button", { name: "＋ 店舗を追加" }));
      fireEvent.change(screen.getByRole("textbox", { name: "追加する店舗名" }), { target: { value: "三号店" } });
    },
    held: () => screen.queryByRole("textbox", { name: "追加する店舗名" }) !== null,
  },
  "the staff editor typed": {
    screen: T.nav.staff,
    what: T.staffForm.held(false, "花子"),
    refused: false,
    lostWith: "screen",
    draw: () => <EditorOpen />,
    hold: async () => void fireEvent.change(screen.getByDisplayValue("花子"), { target: { value: "花子さん" } }),
    held: () => screen.queryByDisplayValue("花子さん") !== null,
  },
};

// Each way out: the window's close, a replacement that starts the page over, one that makes the
// month anew, and the leaving of the source's own screen (a tab, the set-up's 次へ).
type Way = "close" | "switch" | "make" | "leave";
const ways: Way[] = ["close", "switch", "make", "leave"];

// Whether going that way asks about the source.
function asks(way: Way, s: Source): boolean {
  if (way === "switch") return true;
  if (way === "make") return s.lostWith === "month";
  if (way === "leave") return s.lostWith === "screen" && (s.refused || !s.dropsTyped);
  return true;
}

// Goes that way; answers whether it went, and counts the runs of what it does.
function go(way: Exclude<Way, "close">, s: Source, ran: { n: number }): Promise<boolean> {
  const run = async () => void ran.n++;
  if (way === "leave") return goOnWithout({ to: "screen", from: s.screen }, T.change.leaving.tab);
  const going = way === "switch" ? replacingData("switch", run) : replacingData("make", run, monthKey(2026, 5));
  return going.then(
    () => true,
    (e) => {
      if (e instanceof ReplacingDeclined) return false;
      throw e;
    },
  );
}

let host: FakeHost;
beforeEach(() => {
  vi.useFakeTimers();
  const refuse = () => Promise.reject(refusedAs(BUSY, "busy"));
  host = installFakeHost({
    set_assignment: refuse,
    save_pattern: refuse,
    rename_role: refuse,
    save_calendar_day: refuse,
    save_coverage_group: refuse,
    save_store: refuse,
    save_needs: refuse,
    list_assignments: () => [],
    diagnose_current: () => [],
    legal_report: () => ({ findings: [] }),
    role_usage: () => ({ staff: 0, needs: 0, dayNeeds: 0, coverage: 0 }),
    get_need_override: () => [],
    get_needs: () => [],
    list_store_profiles: () => ({ activeId: 1, stores: [{ id: 1, name: "本店" }] }),
  });
  monthStore.setState({ year: 2026, month: 5, calendar: [], rules: null, store: { ...shop, setupStep: 1 }, patterns, coverage });
  staffStore.setState({ staff: [{ id: 1, name: "佐藤", status: "active", roleIds: [] }] as never, roles });
  markLoaded();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  storesAsStarted();
});

// Each thing held unsaved against each way out: the close says what it is in its words; a way that
// would lose it asks the one question, naming it and where its reason is; 戻る keeps it and does
// nothing; going on lets it go and does what was asked, once. A way that does not lose it goes at once
// and leaves it held.
describe("what a screen holds unsaved, against each way out", () => {
  const cases = Object.keys(sources).flatMap((name) => ways.map((way) => [name, way] as const));

  it.each(cases)("%s, going by %s", async (name, way) => {
    const s = sources[name];
    render(
      <ScreenName.Provider value={s.screen}>
        <LeavingDropsTyped.Provider value={s.dropsTyped === true}>{s.draw()}</LeavingDropsTyped.Provider>
      </ScreenName.Provider>,
    );
    render(<GoOnQuestion />);
    await settle();
    await s.hold();
    expect(s.held()).toBe(true);
    const named = [{ what: s.what, screen: s.screen, refused: s.refused }];

    if (way === "close") {
      let said: string | null = null;
      await act(async () => void (said = await leaveFields()));
      expect(said).toBe(s.refused ? T.change.refusedAtClose(named) : T.change.typedAtClose(named));
      return;
    }
    const ran = { n: 0 };
    if (!asks(way, s)) {
      await expect(go(way, s, ran)).resolves.toBe(true);
      expect(question()).toBeNull();
      expect(s.held()).toBe(true);
      return;
    }
    const what = way === "leave" ? T.change.leaving.tab : T.change.replacements[way].go;
    const first = go(way, s, ran);
    await settle();
    expect(question()!.textContent).toContain(T.change.goOnBody(named, what));
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await expect(first).resolves.toBe(false);
    expect(ran.n).toBe(0);
    expect(s.held()).toBe(true);

    const second = go(way, s, ran);
    await settle();
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(what) }));
    await expect(second).resolves.toBe(true);
    await settle();
    expect(ran.n).toBe(way === "leave" ? 0 : 1);
    expect(unsavedNow()).toEqual([]);
    expect(s.held()).toBe(false);
  });
});

describe("the one question", () => {
  // The pattern table on its screen, and the question above it.
  const patternsAsked = async () => {
    render(
      <ScreenName.Provider value={T.nav.conditions}>
        <PatternTableCard patterns={patterns} onSaved={none} />
        <GoOnQuestion />
      </ScreenName.Provider>,
    );
    await settle();
  };

  // Leaving the conditions screen drops its refused row, not the month table's refusal, which is told
  // above the table on every screen: the question names the row alone, and going on leaves the other.
  it("names only what going loses, and going on lets go only what it named", async () => {
    render(
      <>
        <ScreenName.Provider value={T.nav.shift}>
          <ShiftGrid />
        </ScreenName.Provider>
        <ScreenName.Provider value={T.nav.conditions}>
          <PatternTableCard patterns={patterns} onSaved={none} />
        </ScreenName.Provider>
        <GoOnQuestion />
      </>,
    );
    await settle();
    await sources["a month cell refused"].hold();
    await sources["a pattern row refused"].hold();
    const leaving = goOnWithout({ to: "screen", from: T.nav.conditions }, T.change.leaving.tab);
    await settle();
    expect(question()!.textContent).toBe(
      T.change.goOnTitle +
        T.change.goOnBody([{ what: T.conditions.patternHeld("早番"), screen: T.nav.conditions, refused: true }], T.change.leaving.tab) +
        T.change.goBack +
        T.change.goOn(T.change.leaving.tab),
    );
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(T.change.leaving.tab) }));
    await expect(leaving).resolves.toBe(true);
    expect(unsavedNow().map((h) => h.what)).toEqual([sources["a month cell refused"].what]);
    expect(sources["a month cell refused"].held()).toBe(true);
  });

  // Two ways out at once (a tab pressed while a switch waits for a save, say): one question at a
  // time, each answered, and neither left waiting.
  it("asks two ways one after the other, leaving neither waiting", async () => {
    await patternsAsked();
    const held = deferred<unknown>();
    host.answers.save_pattern = () => held.promise;
    await typeAndLeave(`${T.conditions.colName} 1`, "朝番");
    const ran = { n: 0 };
    const switching = go("switch", sources["a pattern row refused"], ran);
    const leaving = go("leave", sources["a pattern row refused"], ran);
    held.reject(refusedAs(BUSY, "busy"));
    await settle();
    expect(screen.getAllByRole("dialog", { name: T.change.goOnTitle })).toHaveLength(1);
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await settle();
    expect(screen.getAllByRole("dialog", { name: T.change.goOnTitle })).toHaveLength(1);
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await expect(Promise.all([switching, leaving])).resolves.toEqual([false, false]);
    expect(ran.n).toBe(0);
  });

  // A save still on its way as the user answers, refused afterwards, is not dropped unseen: the
  // question is asked again, naming it, before anything is done.
  it("asks again about a save refused after the user chose to go on", async () => {
    await patternsAsked();
    await sources["a pattern row refused"].hold();
    const ran = { n: 0 };
    const switching = go("switch", sources["a pattern row refused"], ran);
    await settle();
    // A field left while the user is asked (the focus moving into the question) saves; its answer
    // comes only after the user chose to go on, and refuses.
    const held = deferred<unknown>();
    host.answers.save_pattern = () => held.promise;
    act(() => field(`${T.conditions.colFrom} 1`).focus());
    fireEvent.change(field(`${T.conditions.colFrom} 1`), { target: { value: "8:15" } });
    act(() => field(`${T.conditions.colFrom} 1`).blur());
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(T.change.replacements.switch.go) }));
    await settle();
    expect(question()).toBeNull();
    held.reject(refusedAs(BUSY, "busy"));
    await settle();
    expect(ran.n).toBe(0);
    expect(question()!.textContent).toContain(T.conditions.patternHeld("早番"));
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
    await expect(switching).resolves.toBe(false);
    expect(ran.n).toBe(0);
    expect(field(`${T.conditions.colFrom} 1`).value).toBe("8:15");
  });
});
