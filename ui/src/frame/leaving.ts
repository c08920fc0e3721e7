import { useEffect, useRef } from "react";
import { T } from "../dictionary";
import { createStore } from "../stores/createStore";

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

// The saves on their way (a field left, a change of the month table), until each has answered.
const saving = new Set<Promise<unknown>>();

// Whether a save was refused since the last close was asked: that close asks about it, and so does
// the host's question once its bound has passed, while other saves still wait.
let refusedSinceClose = false;

// Every save the page makes on its own (a field that saves when it is left, the month table's
// changes, which wait for their turn) is handed here, so that a close and a change of data wait for
// it. A save the store refused rejects; one that the page's own checks kept from being sent resolves.
export function savedBeforeLeaving<T>(save: Promise<T>): Promise<T> {
  saving.add(save);
  save.then(
    () => void saving.delete(save),
    () => {
      saving.delete(save);
      refusedSinceClose = true;
    },
  );
  return save;
}

// Settles once every save on its way has answered, also those asked for while it waited, whether
// each was taken or refused: with whether every one of them was taken.
async function allAnswered(): Promise<boolean> {
  let allTaken = true;
  while (saving.size > 0) {
    const answers = await Promise.allSettled([...saving]);
    if (answers.some((a) => a.status === "rejected")) allTaken = false;
  }
  return allTaken;
}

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
// it: what was typed or chosen is still there unsaved, with why, until the user closes the refusal
// or makes the change again.
const refusalsShown = new Set<() => boolean>();

// `unread` is asked at the moment of a close, so it reads what the page holds then, not what it
// last drew: a refusal that arrives just before the close is not drawn yet. Answers the way to
// take it back.
export function refusalShown(unread: () => boolean): () => void {
  refusalsShown.add(unread);
  return () => void refusalsShown.delete(unread);
}

// A screen's refusals, as long as the screen is there.
export function useRefusalShown(unread: () => boolean): void {
  const now = useRef(unread);
  now.current = unread;
  useEffect(() => refusalShown(() => now.current()), []);
}

// Whether a refusal is on screen that the user has not yet acted on.
const refusalUnread = () => [...refusalsShown].some((unread) => unread());

// What the user is asked before the window goes, or null: saves refused (while the close waited, or
// told on screen and not yet acted on), saves still waiting, then input a dialog holds.
export function unsavedQuestion(): string | null {
  const asks: string[] = [];
  if (refusedSinceClose || refusalUnread()) asks.push(T.change.refusedAtClose);
  if (saving.size > 0) asks.push(T.change.waitingAtClose(saving.size));
  if ([...holding].some((h) => h.current)) asks.push(T.check.discard);
  return asks.length > 0 ? asks.join("\n") : null;
}

// Leaves the focused field as a click elsewhere would: its own leaving runs, with its own checks,
// so a value it refuses is not saved. Settles when every save on its way (this one, any left just
// before and the table's changes) has answered, whether it was taken or refused; a refused one is
// asked about, since the page that would tell it is about to go.
export async function leaveFields(): Promise<string | null> {
  refusedSinceClose = false;
  const focused = document.activeElement;
  if (focused instanceof HTMLElement) focused.blur();
  await allAnswered();
  return unsavedQuestion();
}

// What replaces the data shown, named as the page tells it.
export type Replacement = keyof typeof T.change.replacements;

// The one replacement under way: what it is, and whether it still waits for the saves before it.
export interface Replacing {
  what: Replacement;
  saving: boolean;
}

// The replacement under way, for the line that tells the user it waits or runs. Once one has sent
// the page away (a reload, the program replaced) it stays until the page goes.
export const replacingStore = createStore<{ now: Replacing | null }>(() => ({ now: null }));
let leftForGood = false;
// Counts the pages a test plays in one module, so that a replacement of an earlier one ends nothing.
let pageNumber = 0;

// Whether the data shown is being replaced now: a save asked for meanwhile would reach the data
// that replaces it, so none is taken.
export const dataBeingReplaced = () => replacingStore.getState().now !== null;

// A replacement that was not started or did not replace: another one was under way, or a change
// it waited for was refused. Its message says why and what to do.
export class ReplacingRefused extends Error {}

// Why a replacement cannot start now (another is under way), or null. A step that prepares one
// (a store added before it is opened) asks first, so that nothing is made for a switch refused.
export function replacementUnderWay(): string | null {
  const under = replacingStore.getState().now;
  return under === null ? null : T.change.anotherReplacing(T.change.replacements[under.what].doing);
}

// Replaces what the page shows (another store, a restored copy, company mode, a month made anew,
// the program itself by an update) once every save on its way has answered, in the data it was
// made in. One at a time: each waits for the saves before it, so a second one started meanwhile
// would run on the data the first puts in their place; it is refused, with why. Saves asked for
// while one runs are refused. Where a save it waited for was refused, or a refusal is still on
// screen unread, nothing is replaced: the reload that follows would take its reason off the screen
// before the user read it.
// `replace` ends with whatever shows the new data (the month read again, or the page sent away by
// `leaveForGood`), so that nothing is asked of the data shown before it.
export async function replacingData<R>(what: Replacement, replace: () => Promise<R>): Promise<R> {
  const busy = replacementUnderWay();
  if (busy !== null) throw new ReplacingRefused(busy);
  const waits = saving.size > 0;
  replacingStore.setState({ now: { what, saving: waits } });
  const page = pageNumber;
  try {
    // A refusal still unread counts as one it waited for: in the window, whose own thread serves
    // the saves, a press can only come once the refused save has answered.
    if (!(await allAnswered()) || refusalUnread()) throw new ReplacingRefused(T.change.refusedBeforeReplacing);
    if (waits && page === pageNumber) replacingStore.setState({ now: { what, saving: false } });
    return await replace();
  } finally {
    if (!leftForGood && page === pageNumber) replacingStore.setState({ now: null });
  }
}

// The page is sent away (it starts over, or the program is replaced): the data it shows takes
// nothing more, and no other replacement starts, until it has gone.
export function leaveForGood(): void {
  leftForGood = true;
}

// A page as it starts: nothing being replaced, nothing left. A page starts so by itself; a test,
// which plays many pages in one module, asks for it.
export function pageStartedAnew(): void {
  pageNumber++;
  leftForGood = false;
  replacingStore.setState({ now: null });
}

export function offerLeavingToHost(): void {
  window.__harvoLeave = leaveFields;
  window.__harvoUnsaved = unsavedQuestion;
}
