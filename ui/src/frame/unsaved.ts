import { useContext, useEffect, useRef } from "react";
import { createStore } from "../stores/createStore";
import { LeavingDropsTyped, ScreenName } from "./screenName";

// What the page holds that the store does not: a change the store refused, whose reason is on
// screen, or a value typed into a card or dialog with a save button of its own and never sent. Every
// screen reports its own here, so that the window's close, a replacement of the data shown and the
// leaving of a screen all ask about the same things, named as the user knows them.

// One thing held unsaved.
export interface Unsaved {
  // What it is, as the screen names it: the member and the day of a cell, a row's name, a card.
  what: string;
  // The store refused it, and why is on screen; else it was typed and never sent.
  refused: boolean;
  // The month of the table it belongs to (`monthKey`), where it is a change of the month table.
  month?: string;
  // Tells one refusal of a thing from a later one of the same thing.
  instance?: number;
  // The part of its screen that drops it when the user moves on within the screen (another month or
  // day of the calendar): a path, whose parent holds it too ("calendar" holds "calendar/day").
  part?: string;
  // The user chose to go on without it: its screen drops it and says no more of it.
  letGo: () => void;
}

// What drops it, besides the page going: leaving the screen it is on (a screen's own fields and
// dialogs), a new month in the table (the month table's changes, told above the table on every
// screen), or nothing the page does (the rules' working copy, kept across screens).
export type LostWith = "screen" | "month" | "page";

export interface Held extends Unsaved {
  // The screen that tells it; null where no screen names it.
  screen: string | null;
  lostWith: LostWith;
  // Leaving its screen drops it unasked, where it was only typed (`LeavingDropsTyped`).
  typedDroppedOnLeaving: boolean;
  // Tells one thing from another across readings: the source it came from, what it is, and which
  // refusal of it.
  key: string;
}

interface Source {
  id: number;
  read: () => Unsaved[];
  screen: () => string | null;
  lostWith: LostWith;
  typedDroppedOnLeaving: boolean;
}

const sources = new Set<Source>();
let sourceIds = 0;

// `read` is asked at the moment a close or a replacement asks, so it reads what the page holds then,
// not what it last drew: in the window a refusal may come just before the close, undrawn. Answers
// the way to take the source back.
export function reportUnsaved(
  read: () => Unsaved[],
  screen: () => string | null = () => null,
  lostWith: LostWith = "screen",
  typedDroppedOnLeaving = false,
): () => void {
  const source = { id: ++sourceIds, read, screen, lostWith, typedDroppedOnLeaving };
  sources.add(source);
  heard();
  return () => {
    sources.delete(source);
    heard();
  };
}

// Tells whoever shows what is held (`useUnsavedNow`) that it may have changed.
const told = createStore<{ version: number; last: string }>(() => ({ version: 0, last: "" }));
function heard(): void {
  const now = unsavedNow()
    .map((h) => h.key + (h.refused ? "!" : ""))
    .join("\n");
  if (now !== told.getState().last) told.setState((s) => ({ version: s.version + 1, last: now }));
}

// A part of a screen reports what it holds unsaved for as long as it is there, told on the screen it
// is drawn on.
export function useUnsaved(read: () => Unsaved[], lostWith: LostWith = "screen"): void {
  const now = useRef(read);
  now.current = read;
  const screen = useContext(ScreenName);
  const where = useRef(screen);
  where.current = screen;
  const dropsTyped = useContext(LeavingDropsTyped);
  useEffect(() => reportUnsaved(() => now.current(), () => where.current, lostWith, dropsTyped), [lostWith, dropsTyped]);
  // What it holds may change with every drawing of it.
  useEffect(heard);
}

// Everything held unsaved now.
export function unsavedNow(): Held[] {
  return [...sources].flatMap((s) =>
    s.read().map((u) => ({
      ...u,
      screen: s.screen(),
      lostWith: s.lostWith,
      typedDroppedOnLeaving: s.typedDroppedOnLeaving,
      key: s.id + ":" + u.what + ":" + (u.instance ?? ""),
    })),
  );
}

// Everything held unsaved, for a part that shows it: drawn again as it changes.
export function useUnsavedNow(): Held[] {
  told((s) => s.version);
  return unsavedNow();
}

// Where the page goes: away (closed, started over, the program replaced), to one month of the table
// made anew (made, carried, or a copy restored), off one screen to another, or within a screen away
// from a part of it (another month or day of the calendar).
export type Way = { to: "away" } | { to: "month"; month: string } | { to: "screen"; from: string } | { to: "part"; screen: string | null; part: string };

// What going that way loses. Leaving a screen drops what is held on it; what was typed and never
// sent on a screen that drops it on leaving (`LeavingDropsTyped`) goes unasked.
export function lostGoing(way: Way, held: Held): boolean {
  switch (way.to) {
    case "away":
      return true;
    case "month":
      return held.lostWith === "month" && (held.month === undefined || held.month === way.month);
    case "screen":
      return held.lostWith === "screen" && held.screen === way.from && (held.refused || !held.typedDroppedOnLeaving);
    case "part":
      return held.part !== undefined && (held.part === way.part || held.part.startsWith(way.part + "/"));
  }
}
