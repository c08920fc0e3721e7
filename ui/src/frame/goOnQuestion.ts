import type { T } from "../dictionary";
import { createStore } from "../stores/createStore";

// What replaces the data shown, named as the page tells it.
export type Replacement = keyof typeof T.change.replacements;

// The question asked before the data shown is replaced while the reason of a change the store
// refused is still on screen: what would replace it, the screens that tell the reason, and the
// user's answer (true: go on, leaving the change unsaved).
export interface GoOnAsked {
  what: Replacement;
  screens: readonly string[];
  answer: (goOn: boolean) => void;
}

export const goOnQuestion = createStore<{ asked: GoOnAsked | null }>(() => ({ asked: null }));

// Settles with the user's answer once they have given it; nothing else answers it.
export function askToGoOn(what: Replacement, screens: readonly string[]): Promise<boolean> {
  return new Promise((resolve) => {
    const answer = (goOn: boolean) => {
      if (goOnQuestion.getState().asked?.answer === answer) goOnQuestion.setState({ asked: null });
      resolve(goOn);
    };
    goOnQuestion.setState({ asked: { what, screens, answer } });
  });
}
