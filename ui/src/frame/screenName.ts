import { createContext } from "react";

// The name of the screen a part is drawn on, as the tabs name it: where the page tells the user to
// look for a reason it gave there. None where no screen names it.
export const ScreenName = createContext<string | null>(null);
