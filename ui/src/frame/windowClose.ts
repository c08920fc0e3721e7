import { T } from "../dictionary";
import { withdrawQuestion } from "./goOnAsking";
import { allAnswered, savesWaiting } from "./savesOnTheirWay";
import { unsavedNow } from "./unsaved";

// Closing the window is leaving the field being typed in: what the user saved is not lost when the
// window goes. Every save on its way is answered first, and the user is asked before the window goes
// while one still waits or something is held unsaved.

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

// What the user is asked before the window goes, or null: what the store refused, named, with where
// its reasons are told; saves still waiting; then what was typed and never sent, named.
export function unsavedQuestion(): string | null {
  const held = unsavedNow();
  const refused = held.filter((h) => h.refused);
  const asks: string[] = [];
  if (refused.length > 0) asks.push(T.change.refusedAtClose(refused));
  if (savesWaiting() > 0) asks.push(T.change.waitingAtClose(savesWaiting()));
  const typed = held.filter((h) => !h.refused);
  if (typed.length > 0) asks.push(T.change.typedAtClose(typed));
  return asks.length > 0 ? asks.join("\n") : null;
}

// Leaves the focused field as a click elsewhere would: its own leaving runs, with its own checks,
// so a value it refuses is not saved. Settles when every save on its way (this one, any left just
// before and the table's changes) has answered. A question the page was asking gives way: the
// window's box asks alone.
export async function leaveFields(): Promise<string | null> {
  withdrawQuestion();
  const focused = document.activeElement;
  if (focused instanceof HTMLElement) focused.blur();
  await allAnswered();
  return unsavedQuestion();
}

export function offerLeavingToHost(): void {
  window.__harvoLeave = leaveFields;
  window.__harvoUnsaved = unsavedQuestion;
}
