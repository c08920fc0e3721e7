import { useCallback, useContext, useRef } from "react";
import { savedBeforeLeaving } from "./savesOnTheirWay";
import { ScreenName } from "./screenName";
import { useUnsaved } from "./unsaved";

// A part of a screen that saves with a button of its own (a card, a step, a dialog): what is typed
// there is held unsaved until it is saved, and a save the store refused is held, with its reason on
// screen, until a save stores it or the user lets it go. `what` names the part as the user knows it
// (a refusal keeps the name it had when it came); `typed` tells whether it holds what it has not
// saved (a value typed back to what is stored is nothing typed: the part compares, it does not
// count keystrokes), or asks so at the moment it is read; `letGo` drops what it holds.
export function useOwnSave(what: string, typedNow: boolean | (() => boolean), letGo: () => void, part?: string) {
  const typed = typeof typedNow === "function" ? typedNow() : typedNow;
  // Which refusal it holds (0 where none), and of what.
  const refused = useRef(0);
  const refusedWhat = useRef(what);
  const named = useRef(what);
  named.current = what;
  const refusals = useRef(0);
  // Let go, what was typed is no more held, though the part is drawn anew only after.
  const dropped = useRef(false);
  if (!typed) dropped.current = false;
  const screen = useContext(ScreenName);
  const drop = () => {
    refused.current = 0;
    dropped.current = true;
    letGo();
  };
  useUnsaved(() => {
    const typed = typeof typedNow === "function" ? typedNow() : typedNow;
    if (refused.current === 0 && (!typed || dropped.current)) return [];
    return [{ what: refused.current !== 0 ? refusedWhat.current : what, refused: refused.current !== 0, instance: refused.current, part, letGo: drop }];
  });
  // Runs the part's save: a close or a change of the data shown waits for it, and finds its refusal
  // told once it has answered.
  const save = useCallback(
    <R>(run: () => Promise<R>): Promise<R> => {
      const sent = named.current;
      const told = run().then(
        (r) => {
          refused.current = 0;
          return r;
        },
        (e: unknown) => {
          refused.current = ++refusals.current;
          refusedWhat.current = sent;
          throw e;
        },
      );
      return savedBeforeLeaving(told, screen);
    },
    [screen],
  );
  // Whether the store refused its last save and nothing stored it since.
  const refusedNow = () => refused.current !== 0;
  // Whether it holds anything unsaved now, typed or refused.
  const holds = () => refusedNow() || (typed && !dropped.current);
  return { save, refusedNow, holds, letGo: drop };
}
