import { askToGoOn, questionAnswered, questionOpen } from "./goOnQuestion";
import { allAnswered, savesWaitingFor } from "./savesOnTheirWay";
import { lostGoing, unsavedNow, type Way } from "./unsaved";

const screenOf = (way: Way) => (way.to === "screen" ? way.from : undefined);

// Whether going that way now has nothing to wait for and nothing to ask: it may go at once.
export function nothingHeldGoing(way: Way): boolean {
  return savesWaitingFor(screenOf(way)) === 0 && !unsavedNow().some((h) => lostGoing(way, h));
}

// Before the page drops what it holds (the data shown replaced, a screen left), every save on its
// way that going would drop is answered first, and whatever would be lost unsaved is asked about
// once, named: going on lets it go, 戻る keeps everything as it was. A save refused after the answer
// (one still on its way as the user answered) is asked about in its turn, never dropped unseen;
// what was let go is not asked about again while its screen is drawn anew. One question at a time:
// where another is open, this one waits for its answer and looks again.
// `asking` hears when the user is being asked and when that ends. Answers whether to go on.
export async function goOnWithout(way: Way, go: string, asking: (now: boolean) => void = () => undefined): Promise<boolean> {
  const letGo = new Set<string>();
  for (;;) {
    await allAnswered(screenOf(way));
    if (questionOpen()) {
      await questionAnswered();
      continue;
    }
    const lost = unsavedNow().filter((h) => lostGoing(way, h) && !letGo.has(h.key));
    if (lost.length === 0) return true;
    asking(true);
    const goOn = await askToGoOn(go, lost);
    asking(false);
    if (!goOn) return false;
    for (const h of lost) {
      letGo.add(h.key);
      h.letGo();
    }
  }
}
