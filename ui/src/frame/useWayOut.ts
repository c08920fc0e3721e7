import { useContext, useRef } from "react";
import { goOnWithout, nothingHeldGoing } from "./goOnWithout";
import { ScreenName } from "./screenName";
import type { Way } from "./unsaved";

// A way out of a part of a screen, or of the screen itself (another tab, month or day): it goes at
// once where nothing would be lost, and else once the saves on their way have answered and the user
// has chosen to go on without what would be lost (`goOnWithout`). A press made while that is asked,
// or while those saves answer, is the one gone to, even one that stays (the tab already shown).
export function useWayOut(way: (screen: string | null) => Way, go: string) {
  const screen = useContext(ScreenName);
  const next = useRef<(() => void) | null>(null);
  return async (then: () => void, stays = false) => {
    if (next.current !== null) {
      next.current = then;
      return;
    }
    if (stays) return;
    const leaving = way(screen);
    if (nothingHeldGoing(leaving)) return then();
    next.current = then;
    const goOn = await goOnWithout(leaving, go);
    const target = next.current;
    next.current = null;
    if (goOn) target();
  };
}
