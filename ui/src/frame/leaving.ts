import { useContext, useEffect, useRef } from "react";
import { T } from "../dictionary";
import { createStore } from "../stores/createStore";
import { askToGoOn, goOnQuestion, type Replacement } from "./goOnQuestion";
import { ScreenName } from "./screenName";

// What the user saved is not lost when the page leaves its data: when the window closes (closing it
// is leaving the field being typed in), or when what the page shows is replaced by another store, a
// restored copy, company mode or a month made anew. Every save the page has sent, or holds back to
// send in its turn, is answered before either, and the user is asked before the window goes while
// one still waits, the store refused one that the user has not acted on, or a dialog holds input
// not saved.

declare global {
  interface Window {
    // Called by the host when the user closes the window. Leaves the field being typed in and
    // settles once every save on its way has answered: with null where nothing is left unsaved,
    // else with what to ask the user before the window goes.
    __harvoLeave?: () => Promise<string | null>;
    // Called by the host once its bound on the close has passed: what to ask, or null.
    __harvoUnsaved?: () => string | null;
  }
}

// The saves on their way (a field left, a change of the month table), until each has answered,
// each with the screen it was made on, where its refusal is told.
const saving = new Map<Promise<unknown>, string | null>();

// Every save the store refused, in order: on which screen, when (the page's clock), and its place
// among the refusals and the user's inputs (`heard`).
const refusedSaves: { screen: string | null; at: number; heard: number }[] = [];

// Counts the refusals and the user's inputs as they come, so that which came first is known where
// the clock cannot tell them apart.
let heard = 0;

// Where the refusals of the last close begin: that close asks about those, and so does the host's
// question once its bound has passed, while other saves still wait.
let closeFrom = 0;

// A refusal that came this short a while before a press, with no other press or key of the user's
// between them, was not read when the press was made: in the window, whose thread serves the saves,
// a press made while a save waits reaches the page only once the save has answered, so its refusal
// and the press arrive together.
export const UNREAD_FOR_MS = 1500;

// The places (`heard`) of the user's last press of a button or a key, and of the one before it, as
// the host's page hears them.
const inputs = { last: 0, before: 0 };
const heardInput = () => {
  inputs.before = inputs.last;
  inputs.last = ++heard;
};

// Whether the last refusal came the moment before this press, the press's own input the first the
// user gave since.
function refusedAsPressed(pressedAt: number): boolean {
  const last = refusedSaves.at(-1);
  return last !== undefined && pressedAt - last.at < UNREAD_FOR_MS && !(inputs.before > last.heard);
}

// Every save the page makes on its own (a field that saves when it is left, the month table's
// changes, which wait for their turn) is handed here with the screen it was made on, so that a close
// and a change of data wait for it. A save the store refused rejects; one that the page's own checks
// kept from being sent resolves.
export function savedBeforeLeaving<T>(save: Promise<T>, screen: string | null = null): Promise<T> {
  saving.set(save, screen);
  save.then(
    () => void saving.delete(save),
    () => {
      saving.delete(save);
      refusedSaves.push({ screen, at: performance.now(), heard: ++heard });
    },
  );
  return save;
}

// Settles once every save on its way has answered, also those asked for while it waited, whether
// each was taken or refused.
async function allAnswered(): Promise<void> {
  while (saving.size > 0) await Promise.allSettled([...saving.keys()]);
}

// The screens named, once each, in the order given; unknown ones left out.
const named = (screens: Iterable<string | null>): string[] => [...new Set([...screens].filter((s): s is string => s !== null))];

// The open dialogs that hold input not saved, each asking whether it does now.
const holding = new Set<{ current: boolean }>();

// A dialog whose own closing asks before its input is dropped asks the same when the window closes.
export function useUnsavedInput(unsaved: boolean): void {
  const now = useRef(unsaved);
  now.current = unsaved;
  useEffect(() => {
    holding.add(now);
    return () => void holding.delete(now);
  }, []);
}

// What the page shows of saves the store refused, each asking whether the user has yet to act on
// it, with the screen it is told on: what was typed or chosen is still there unsaved, with why,
// until the user closes the refusal or the change is stored.
const refusalsShown = new Map<() => boolean, () => string | null>();

// `unread` is asked at the moment of a close, so it reads what the page holds then, not what it
// last drew: a refusal that arrives just before the close is not drawn yet. Answers the way to
// take it back.
export function refusalShown(unread: () => boolean, screen: () => string | null = () => null): () => void {
  const own = () => unread();
  refusalsShown.set(own, screen);
  return () => void refusalsShown.delete(own);
}

// A screen's refusals, as long as the screen is there: told on the screen it is drawn on.
export function useRefusalShown(unread: () => boolean): void {
  const now = useRef(unread);
  now.current = unread;
  const screen = useContext(ScreenName);
  const where = useRef(screen);
  where.current = screen;
  useEffect(() => refusalShown(() => now.current(), () => where.current), []);
}

// The screens of the refusals on screen that the user has not yet acted on; null where there are none.
function unreadRefusals(): string[] | null {
  const unread = [...refusalsShown].filter(([isUnread]) => isUnread());
  return unread.length === 0 ? null : named(unread.map(([, screen]) => screen()));
}

// What the user is asked before the window goes, or null: saves refused (while the close waited, or
// told on screen and not yet acted on), with where their reasons are told, saves still waiting, then
// input a dialog holds.
export function unsavedQuestion(): string | null {
  const asks: string[] = [];
  const sinceClose = refusedSaves.slice(closeFrom);
  const unread = unreadRefusals();
  if (sinceClose.length > 0 || unread !== null) {
    asks.push(T.change.refusedAtClose(named([...sinceClose.map((r) => r.screen), ...(unread ?? [])])));
  }
  if (saving.size > 0) asks.push(T.change.waitingAtClose(saving.size));
  if ([...holding].some((h) => h.current)) asks.push(T.check.discard);
  return asks.length > 0 ? asks.join("\n") : null;
}

// Leaves the focused field as a click elsewhere would: its own leaving runs, with its own checks,
// so a value it refuses is not saved. Settles when every save on its way (this one, any left just
// before and the table's changes) has answered, whether it was taken or refused; a refused one is
// asked about, since the page that would tell it is about to go.
export async function leaveFields(): Promise<string | null> {
  closeFrom = refusedSaves.length;
  const focused = document.activeElement;
  if (focused instanceof HTMLElement) focused.blur();
  await allAnswered();
  return unsavedQuestion();
}

export type { Replacement };

// The one replacement under way: what it is, and whether it asks the user first, still waits for
// the saves before it, or runs.
export interface Replacing {
  what: Replacement;
  phase: "asking" | "saving" | "running";
}

// The replacement under way, for the line that tells the user it waits or runs, and whether it has
// sent the page away (a reload, the program replaced): then it stays until the page goes, and what
// sent it away has said so.
export const replacingStore = createStore<{ now: Replacing | null; sentAway: boolean }>(() => ({ now: null, sentAway: false }));
// Counts the pages a test plays in one module, so that a replacement of an earlier one ends nothing.
let pageNumber = 0;

// Whether the data shown is being replaced now: a save asked for meanwhile would reach the data
// that replaces it, so none is taken.
export const dataBeingReplaced = () => replacingStore.getState().now !== null;

// A replacement that was not started or did not replace: another one was under way, or a change
// was refused before it could be read. Its message says why and what to do.
export class ReplacingRefused extends Error {}

// A replacement the user chose not to make (戻る) where it would have left a refused change unsaved:
// nothing was done, and nothing is to be said.
export class ReplacingDeclined extends Error {}

// Why a replacement cannot start now (another is under way), or null.
function replacementUnderWay(): string | null {
  const under = replacingStore.getState().now;
  return under === null ? null : T.change.anotherReplacing(T.change.replacements[under.what].doing);
}

// Replaces what the page shows (another store, a restored copy, company mode, a month made anew,
// the program itself by an update) once every save on its way has answered, in the data it was
// made in. One at a time: each waits for the saves before it, so a second one started meanwhile
// would run on the data the first puts in their place; it is refused, with why. Saves asked for
// while one runs are refused.
// Where a refusal is on screen unread, the user is asked first whether to go on without the changes
// told on the screens it names (戻る rejects with `ReplacingDeclined`, nothing done). Where a save is
// refused after the press (while the question or the wait lasts; on those screens, going on covers
// it), or came the moment before it, unread when the press was made, nothing is replaced, and the
// words say where its reason is: the reload that follows would take it off the screen before the user
// read it. Pressed again, it asks.
// `replace` ends with whatever shows the new data (the month read again, or the page sent away by
// `leaveForGood`), so that nothing is asked of the data shown before it.
export async function replacingData<R>(what: Replacement, replace: () => Promise<R>): Promise<R> {
  const busy = replacementUnderWay();
  if (busy !== null) throw new ReplacingRefused(busy);
  const page = pageNumber;
  const phase = (now: Replacing["phase"]) => {
    if (page === pageNumber) replacingStore.setState({ now: { what, phase: now } });
  };
  const pressedAt = performance.now();
  const refusedBefore = refusedSaves.length;
  const unread = unreadRefusals();
  phase(unread !== null ? "asking" : saving.size > 0 ? "saving" : "running");
  try {
    if (unread !== null) {
      if (refusedAsPressed(pressedAt)) throw new ReplacingRefused(T.change.refusedBeforeReplacing(unread));
      if (!(await askToGoOn(what, unread))) throw new ReplacingDeclined();
      phase(saving.size > 0 ? "saving" : "running");
    }
    await allAnswered();
    const left = unread ?? [];
    const refusedSince = refusedSaves.slice(refusedBefore).filter((r) => r.screen === null || !left.includes(r.screen));
    if (refusedSince.length > 0) throw new ReplacingRefused(T.change.refusedBeforeReplacing(named(refusedSince.map((r) => r.screen))));
    phase("running");
    return await replace();
  } finally {
    if (!replacingStore.getState().sentAway && page === pageNumber) replacingStore.setState({ now: null });
  }
}

// The page is sent away (it starts over, or the program is replaced): the data it shows takes
// nothing more, and no other replacement starts, until it has gone.
export function leaveForGood(): void {
  replacingStore.setState({ sentAway: true });
}

// A page as it starts: nothing being replaced, nothing refused, nothing left. A page starts so by
// itself; a test, which plays many pages in one module, asks for it.
export function pageStartedAnew(): void {
  pageNumber++;
  refusedSaves.length = 0;
  closeFrom = 0;
  inputs.last = inputs.before = 0;
  replacingStore.setState({ now: null, sentAway: false });
  goOnQuestion.getState().asked?.answer(false);
}

export function offerLeavingToHost(): void {
  window.__harvoLeave = leaveFields;
  window.__harvoUnsaved = unsavedQuestion;
  // Heard before anything of the page's own, which may stop them going further.
  window.addEventListener("pointerdown", heardInput, true);
  window.addEventListener("keydown", heardInput, true);
}
