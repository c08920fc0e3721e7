import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { AppRoot } from "../../frame/AppRoot";
import { GoOnQuestion } from "../../frame/GoOnQuestion";
import { ReplacingDeclined, replacingData } from "../../frame/replacing";
import { unsavedNow } from "../../frame/unsaved";
import { leaveFields } from "../../frame/windowClose";
import { installFakeHost, pageStartAnswers, refusedAs, storesAsStarted } from "../../testing/testBridge";
import { pressOnceSeen } from "../../testing/testQuestion";

// The settings screen's cards with a save of their own (the night hours, the labour-law settings,
// the PIN), in the page as it runs, against every way that would drop what they hold unsaved.

const BUSY = "ほかのソフトがお店のデータを使っています。";
const NIGHT_FROM = T.settings.nightTitle + " はじまり";

const settle = () => act(() => vi.advanceTimersByTimeAsync(50));
const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);
const question = () => screen.queryByRole("dialog", { name: T.change.goOnTitle });
const selectedTab = () => within(screen.getByRole("banner")).getByRole("tab", { selected: true }).textContent;
const card = (title: string) => within(screen.getByRole("region", { name: title }));
const type = (label: string, text: string) => fireEvent.change(field(label), { target: { value: text } });

// A card as the user holds it: its name in the question, the field typed in and what is stored in
// it, a value to type, the same value typed another way, and the button that saves it.
interface Editor {
  what: string;
  label: string;
  stored: string;
  typed: string;
  typedBack: string;
  save: () => HTMLElement;
}

const editors: Record<string, Editor> = {
  "the night hours": {
    what: T.settings.nightTitle,
    label: NIGHT_FROM,
    stored: "22:00",
    typed: "21:00",
    typedBack: "22:00",
    save: () => card(T.settings.nightTitle).getByRole("button", { name: T.staffForm.save }),
  },
  "the labour-law settings": {
    what: T.legal.title,
    label: T.legal.rateNight,
    stored: "0.25",
    typed: "0.3",
    typedBack: "0.250",
    save: () => card(T.legal.title).getByRole("button", { name: T.staffForm.save }),
  },
  "the PIN": {
    what: T.pin.setTitle,
    label: T.pin.newPin,
    stored: "",
    typed: "2468",
    typedBack: "",
    save: () => card(T.pin.setTitle).getByRole("button", { name: T.pin.savePin }),
  },
};

function startHost() {
  const refuse = () => Promise.reject(refusedAs(BUSY, "busy"));
  return installFakeHost({
    ...pageStartAnswers,
    update_state: () => ({ current: "1.4.0", checkOn: false, lastChecked: null, found: null, shouldCheck: false, canInstall: false, blocked: null }),
    get_legal_settings: () => ({ nightFromMin: 1320, nightToMin: 1740, rateNight: 0.25 }),
    save_legal_settings: refuse,
    set_cost_lock: refuse,
  });
}

// The page started, on the settings screen.
async function onSettings() {
  render(<GoOnQuestion />);
  render(<AppRoot />);
  await settle();
  fireEvent.click(screen.getByRole("tab", { name: T.nav.settings }));
  await settle();
}

// Types into the card, and where the store is to refuse it, saves: the card then says so.
async function hold(e: Editor, refused: boolean) {
  type(e.label, e.typed);
  if (!refused) return;
  fireEvent.click(e.save());
  await settle();
  expect(screen.getByText(T.change.notSaved + BUSY)).toBeTruthy();
}

// The ways that drop what the screen holds: a replacement of the data shown, and another tab.
type Way = "update" | "tab";
const goes = { update: T.change.replacements.update.go, tab: T.change.leaving.tab };

// Sets out that way, counting the runs of what it does; answers how to learn, once the user has
// answered, whether it went.
function go(way: Way, ran: { n: number }): () => Promise<boolean> {
  if (way === "tab") {
    fireEvent.click(screen.getByRole("tab", { name: T.nav.shift }));
    return async () => {
      await settle();
      return selectedTab() === T.nav.shift;
    };
  }
  const going = replacingData("update", async () => void ran.n++).then(
    () => true,
    (e) => {
      if (e instanceof ReplacingDeclined) return false;
      throw e;
    },
  );
  return () => going;
}

beforeEach(() => {
  vi.useFakeTimers();
  startHost();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  storesAsStarted();
  delete window.__harvoBridge;
});

describe("a settings card holding what it has not saved", () => {
  const cases = Object.keys(editors).flatMap((name) => [false, true].map((refused) => [name, refused] as const));

  // The window's close names the card, in the words of what was typed or of what the store refused.
  it.each(cases)("%s (refused: %s) is named by the close", async (name, refused) => {
    const e = editors[name];
    await onSettings();
    await hold(e, refused);
    const named = [{ what: e.what, screen: T.nav.settings, refused }];
    let said: string | null = null;
    await act(async () => void (said = await leaveFields()));
    expect(said).toBe(refused ? T.change.refusedAtClose(named) : T.change.typedAtClose(named));
  });

  // A way that drops it asks first, naming it: 戻る keeps it as it was and does nothing; going on
  // lets it go (the card shows what is stored) and goes, once.
  it.each(cases.flatMap(([name, refused]) => (["update", "tab"] as const).map((way) => [name, refused, way] as const)))(
    "%s (refused: %s) is asked about before going by %s",
    async (name, refused, way) => {
      const e = editors[name];
      await onSettings();
      await hold(e, refused);
      const named = [{ what: e.what, screen: T.nav.settings, refused }];
      const ran = { n: 0 };

      const first = go(way, ran);
      await settle();
      expect(question()!.textContent).toContain(T.change.goOnBody(named, goes[way]));
      await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goBack }));
      await expect(first()).resolves.toBe(false);
      expect(ran.n).toBe(0);
      expect(selectedTab()).toBe(T.nav.settings);
      expect(field(e.label).value).toBe(e.typed);
      expect(screen.queryAllByText(T.change.notSaved + BUSY)).toHaveLength(refused ? 1 : 0);

      const second = go(way, ran);
      await settle();
      await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(goes[way]) }));
      await settle();
      await expect(second()).resolves.toBe(true);
      expect(ran.n).toBe(way === "update" ? 1 : 0);
      expect(unsavedNow()).toEqual([]);
      if (way === "tab") {
        fireEvent.click(screen.getByRole("tab", { name: T.nav.settings }));
        await settle();
      }
      expect(field(e.label).value).toBe(e.stored);
      expect(screen.queryByText(T.change.notSaved + BUSY)).toBeNull();
    },
  );

  // What the card shows is what is stored: nothing is held, and nothing asks.
  it.each(Object.keys(editors))("%s typed back to what is stored asks nothing", async (name) => {
    const e = editors[name];
    await onSettings();
    type(e.label, e.typed);
    type(e.label, e.typedBack);
    expect(unsavedNow()).toEqual([]);
    let said: string | null = "";
    await act(async () => void (said = await leaveFields()));
    expect(said).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: T.nav.shift }));
    await settle();
    expect(question()).toBeNull();
    expect(selectedTab()).toBe(T.nav.shift);
  });

  // Two cards held at once: one question names both, each in its own words; going on lets go of
  // both, and of nothing else on the screen.
  it("names two cards in one question, and going on lets go of both alone", async () => {
    await onSettings();
    await hold(editors["the labour-law settings"], true);
    await hold(editors["the night hours"], false);
    const held = [
      { what: T.legal.title, screen: T.nav.settings, refused: true },
      { what: T.settings.nightTitle, screen: T.nav.settings, refused: false },
    ];
    const ran = { n: 0 };
    const going = go("update", ran);
    await settle();
    expect(question()!.textContent).toContain(T.change.goOnBody(held, goes.update));
    await pressOnceSeen(within(question()!).getByRole("button", { name: T.change.goOn(goes.update) }));
    await expect(going()).resolves.toBe(true);
    expect(ran.n).toBe(1);
    expect(field(T.legal.rateNight).value).toBe("0.25");
    expect(field(NIGHT_FROM).value).toBe("22:00");
    // The PIN card held nothing, and nothing of it was touched.
    expect(card(T.pin.setTitle).getByRole("button", { name: T.pin.savePin })).toBeTruthy();
  });
});
