import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { T } from "../dictionary";
import { installFakeHost } from "../testing/testBridge";
import { TroubleScreen } from "./TroubleScreen";

afterEach(() => {
  cleanup();
  delete window.__harvoBridge;
});

async function show(trouble: string, cause: () => unknown, shownAsItLies?: () => unknown) {
  const host = installFakeHost(
    shownAsItLies ? { startup_trouble_cause: cause, store_read_only: shownAsItLies } : { startup_trouble_cause: cause },
  );
  render(<TroubleScreen trouble={trouble} onDismiss={() => undefined} onGoSettings={() => undefined} />);
  await act(async () => {
    for (let i = 0; i < 3; i++) await Promise.resolve();
  });
  return host;
}

const shownTexts = () => [...document.querySelectorAll("section p")].map((p) => p.textContent);

describe("the trouble screen of a store left where it lies", () => {
  it.each(Object.keys(T.trouble.causes) as (keyof typeof T.trouble.causes)[])(
    "tells the cause %s in its own words, with the way on",
    async (cause) => {
      await show("readonly", () => cause);
      const words = T.trouble.causes[cause];
      expect(screen.getByRole("heading").textContent).toBe(words.title);
      expect(shownTexts()).toEqual([words.text, words.what]);
      const buttons = screen.getAllByRole("button").map((b) => b.textContent);
      expect(buttons).toEqual([T.trouble.goSettings, T.trouble.startFresh]);
    },
  );

  it.each([
    ["none", () => null],
    ["a code this page does not know", () => "toString"],
    ["a failed question", () => Promise.reject("Command startup_trouble_cause not found")],
  ])("keeps the general words for %s", async (_, cause) => {
    await show("readonly", cause);
    expect(screen.getByRole("heading").textContent).toBe(T.trouble.title);
    expect(shownTexts()).toEqual([T.trouble.readonly, T.trouble.readonlyWhat]);
  });

  it("keeps the words of a store left out of reach where the store is not shown", async () => {
    await show("readonly", () => "rights", () => false);
    expect(screen.getByRole("heading").textContent).toBe(T.trouble.causes.rights.title);
    expect(shownTexts()).toEqual([T.trouble.causes.rights.text, T.trouble.causes.rights.what]);
  });

  it("shows no words while the cause is asked, none that may be untrue", async () => {
    await show("readonly", () => new Promise(() => undefined));
    expect(screen.queryByRole("heading")).toBeNull();
    expect(document.body.textContent).toBe("");
  });

  it("says why the manual did not open, and the screen stays", async () => {
    const host = await show("too_new", () => null);
    const failure = "使い方の紙が見つかりませんでした";
    host.answers.open_manual = () => Promise.reject(failure);
    fireEvent.click(screen.getByRole("button", { name: T.trouble.tooNewManual }));
    await act(async () => {
      for (let i = 0; i < 3; i++) await Promise.resolve();
    });
    expect(shownTexts()).toEqual([T.trouble.tooNew, T.trouble.tooNewWhat, failure]);
    host.answers.open_manual = () => null;
    fireEvent.click(screen.getByRole("button", { name: T.trouble.tooNewManual }));
    await act(async () => {
      for (let i = 0; i < 3; i++) await Promise.resolve();
    });
    expect(shownTexts()).toEqual([T.trouble.tooNew, T.trouble.tooNewWhat]);
    expect(host.names()).toEqual(["open_manual", "open_manual"]);
  });

  it("asks no cause for the other troubles", async () => {
    const host = await show("broken", () => "disk", () => true);
    expect(host.names()).toEqual([]);
    expect(shownTexts()).toEqual([T.trouble.broken, T.trouble.whatToDo]);
  });

  // No cause of a store left in place tells the user to restore a copy, nor claims a write failed
  // where nothing was written, and only a store that was there is said to be left untouched.
  it("never gives advice that does not fit the cause", () => {
    for (const [cause, words] of Object.entries(T.trouble.causes)) {
      const all = words.title + words.text + words.what;
      expect(all, cause).not.toContain("控え");
      expect(all.includes("手をつけず"), cause).toBe(cause !== "first_start");
    }
  });
});

// The store could be read but not written: it is on screen, and the screen says so.
describe("the trouble screen of a store shown as it lies", () => {
  it.each(Object.keys(T.trouble.shown) as (keyof typeof T.trouble.shown)[])(
    "tells the cause %s: the data can be looked at and printed, no change is saved, and the way on",
    async (cause) => {
      const host = await show("readonly", () => cause, () => true);
      const words = T.trouble.shown[cause];
      expect(screen.getByRole("heading").textContent).toBe(words.title);
      expect(shownTexts()).toEqual([words.text, words.what]);
      const buttons = screen.getAllByRole("button").map((b) => b.textContent);
      expect(buttons).toEqual([T.trouble.goSettings, T.trouble.startFresh]);
      expect(host.names().sort()).toEqual(["startup_trouble_cause", "store_read_only"]);
    },
  );

  it.each([
    ["none", () => null],
    ["a code this page does not know", () => "held"],
    ["a failed question", () => Promise.reject("Command startup_trouble_cause not found")],
  ])("says it in general words for %s", async (_, cause) => {
    await show("readonly", cause, () => true);
    expect(screen.getByRole("heading").textContent).toBe(T.trouble.shownGeneral.title);
    expect(shownTexts()).toEqual([T.trouble.shownGeneral.text, T.trouble.shownGeneral.what]);
  });

  it("shows no words until both are known", async () => {
    await show("readonly", () => "rights", () => new Promise(() => undefined));
    expect(screen.queryByRole("heading")).toBeNull();
    expect(document.body.textContent).toBe("");
  });

  // The data is there: nothing says that what is done on screen is lost at closing, or that a copy
  // must come back; every cause says what can be done and what cannot.
  it("never says the screen is empty or that a copy must come back", () => {
    for (const [cause, words] of [...Object.entries(T.trouble.shown), ["general", T.trouble.shownGeneral] as const]) {
      const all = words.title + words.text + words.what;
      expect(all, cause).not.toContain("控え");
      expect(all, cause).not.toContain("閉じると残りません");
      expect(words.text, cause).toContain("見ることと印刷はできますが、変更は保存できません");
    }
  });
});
