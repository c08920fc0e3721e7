import { withdrawQuestion } from "./goOnAsking";
import { pressesForgotten } from "./pressRule";
import { replacingForgotten } from "./replacing";
import { forgetSaves } from "./savesOnTheirWay";

// A page as it starts: nothing being replaced, nothing on its way, nothing asked. A page starts so by
// itself; a test, which plays many pages in one module, asks for it.
export function pageStartedAnew(): void {
  replacingForgotten();
  forgetSaves();
  pressesForgotten();
  withdrawQuestion();
}
