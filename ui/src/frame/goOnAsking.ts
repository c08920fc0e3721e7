import { createStore } from "../stores/createStore";
import type { Held } from "./unsaved";

// The one question asked before the page drops what it holds unsaved: what going on does, as the
// buttons say it, what stays unsaved, and the user's answer (true: go on without it).
export interface GoOnAsked {
  id: number;
  go: string;
  held: readonly Held[];
  answer: (goOn: boolean) => void;
}

export const goOnAsked = createStore<{ asked: GoOnAsked | null }>(() => ({ asked: null }));
let askedIds = 0;

export const questionOpen = () => goOnAsked.getState().asked !== null;

// Settles once no question is open.
export function questionAnswered(): Promise<void> {
  return new Promise((resolve) => {
    if (!questionOpen()) return resolve();
    const stop = goOnAsked.subscribe((s) => {
      if (s.asked !== null) return;
      stop();
      resolve();
    });
  });
}

// Settles with the user's answer once they have given it.
export function askToGoOn(go: string, held: readonly Held[]): Promise<boolean> {
  return new Promise((resolve) => {
    const id = ++askedIds;
    const answer = (goOn: boolean) => {
      if (goOnAsked.getState().asked?.id !== id) return;
      goOnAsked.setState({ asked: null });
      resolve(goOn);
    };
    goOnAsked.setState({ asked: { id, go, held, answer } });
  });
}

// The question open is answered 戻る: the window's close asks in its place, or the page starts anew.
export function withdrawQuestion(): void {
  goOnAsked.getState().asked?.answer(false);
}
