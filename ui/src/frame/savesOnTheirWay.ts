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

// The saves on their way, or those made on one screen that leaving it drops with it.
const waitingOn = (screen?: string) =>
  [...saving].filter(([, s]) => screen === undefined || (s.screen === screen && s.lostWith === "screen")).map(([p]) => p);

export const savesWaiting = (): number => saving.size;
export const savesWaitingFor = (screen?: string): number => waitingOn(screen).length;

// Settles once every save on its way (of that screen, where one is named) has answered, also those
// asked for while it waited, whether each was taken or refused.
export async function allAnswered(screen?: string): Promise<void> {
  for (let left = waitingOn(screen); left.length > 0; left = waitingOn(screen)) await Promise.allSettled(left);
}

// A page as it starts has nothing on its way; a test, which plays many pages in one module, asks.
export function forgetSaves(): void {
  saving.clear();
}
