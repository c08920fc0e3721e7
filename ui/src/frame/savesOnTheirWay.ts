import { createStore } from "../stores/createStore";
import type { LostWith } from "./unsaved";

// Every save the page makes on its own (a field that saves when it is left, the month table's
// changes in their turn, a card's save button) is handed here until it has answered, so that the
// window's close, a replacement of the data shown and the leaving of a screen wait for it. Its
// refusal is kept by whoever made it, as what that screen holds unsaved: a save's promise settles
// only once that is recorded.

interface OnItsWay {
  // The screen it was made on, where a refusal is told.
  screen: string | null;
  lostWith: LostWith;
}

const saving = new Map<Promise<unknown>, OnItsWay>();

export function savedBeforeLeaving<T>(save: Promise<T>, screen: string | null = null, lostWith: LostWith = "screen"): Promise<T> {
  saving.set(save, { screen, lostWith });
  const done = () => void saving.delete(save);
  save.then(done, done);
  return save;
}

// Every write the page has sent and that has not answered, whichever screen made it: the one gate
// that all commands pass (`saveGate.ts`) hands each here.
const sent = new Set<Promise<unknown>>();

export function sentOnItsWay<T>(write: Promise<T>): Promise<T> {
  sent.add(write);
  const done = () => void sent.delete(write);
  write.then(done, done);
  return write;
}

// Every command the page has sent, reads too, that has not answered. In the window each is served on
// the window's own thread, which draws nothing meanwhile and takes no press: what the page shows
// then is seen only once they have answered, and a press made meanwhile is older than that.
export const windowBusy = createStore<{ commands: number }>(() => ({ commands: 0 }));
let pageNumber = 0;

export function servedOnTheWindow<T>(command: Promise<T>): Promise<T> {
  const page = pageNumber;
  windowBusy.setState((s) => ({ commands: s.commands + 1 }));
  const done = () => {
    if (page === pageNumber) windowBusy.setState((s) => ({ commands: s.commands - 1 }));
  };
  command.then(done, done);
  return command;
}

// The saves on their way, or those made on one screen that leaving it drops with it. Every write sent
// is waited for where no screen is named.
const waitingOn = (screen?: string) => [
  ...[...saving].filter(([, s]) => screen === undefined || (s.screen === screen && s.lostWith === "screen")).map(([p]) => p),
  ...(screen === undefined ? sent : []),
];

// How many saves wait, each counted once: the screens name theirs (the month table's changes waiting
// for their turn among them), and a write sent that no screen named is counted as it was sent.
export const savesWaiting = (): number => Math.max(saving.size, sent.size);
export const savesWaitingFor = (screen?: string): number => (screen === undefined ? savesWaiting() : waitingOn(screen).length);

// Settles once every save on its way (of that screen, where one is named) has answered, also those
// asked for while it waited, whether each was taken or refused.
export async function allAnswered(screen?: string): Promise<void> {
  for (let left = waitingOn(screen); left.length > 0; left = waitingOn(screen)) await Promise.allSettled(left);
}

// A page as it starts has nothing on its way; a test, which plays many pages in one module, asks.
export function forgetSaves(): void {
  saving.clear();
  sent.clear();
  pageNumber++;
  windowBusy.setState({ commands: 0 });
}
