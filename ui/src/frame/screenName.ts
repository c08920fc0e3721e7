import { createContext } from "react";

// The name of the screen a part is drawn on, as the tabs name it: where the page tells the user to
// look for a reason it gave there. None where no screen names it.
export const ScreenName = createContext<string | null>(null);

// Whether leaving the screen drops what was typed on it and never sent, unasked: so the shop's
// conditions (and the set-up built of the same cards) have always been left. Elsewhere leaving asks
// first, as for what the store refused.
export const LeavingDropsTyped = createContext(false);
