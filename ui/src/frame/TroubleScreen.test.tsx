import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { T } from "../dictionary";
import { installFakeHost } from "../stores/testBridge";
import { TroubleScreen } from "./TroubleScreen";

afterEach(() => {
  cleanup();
  delete window.__harvoBridge;
});

async function show(trouble: string, cause: () => unknown) {
  const host = installFakeHost({ startup_trouble_cause: cause });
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
    const host = await show("broken", () => "disk");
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
