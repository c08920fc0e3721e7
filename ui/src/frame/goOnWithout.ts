import { askToGoOn, questionAnswered, questionOpen } from "./goOnAsking";
import { allAnswered, savesWaitingFor } from "./savesOnTheirWay";
import { lostGoing, unsavedNow, type Way } from "./unsaved";

// Whose saves going that way waits for: a screen's, where it leaves one or a part of one; else all.
const screenOf = (way: Way) => (way.to === "screen" ? way.from : way.to === "part" ? (way.screen ?? undefined) : undefined);

// Whether going that way now has nothing to wait for and nothing to ask: it may go at once.
export function nothingHeldGoing(way: Way): boolean {
  return savesWaitingFor(screenOf(way)) === 0 && !unsavedNow().some((h) => lostGoing(way, h));
}

// What the way is doing, for whoever tells the user: waiting for saves on their way, asking, or
// neither (deciding, a moment).
export type WayPhase = "saving" | "asking" | null;

export interface WayHooks {
  phase?: (now: WayPhase) => void;
  // Settles where the user stops waiting (やめる): the way goes nowhere.
  until?: Promise<void>;
}

const STOPPED = Symbol("stopped");

// Before the page drops what it holds (the data shown replaced, a screen left), every save on its
// way that going would drop is answered first, and whatever would be lost unsaved is asked about
// once, named: going on lets it go, 戻る keeps everything as it was. A save refused after the answer
// (one still on its way as the user answered) is asked about in its turn, never dropped unseen;
// what was let go is not asked about again while its screen is drawn anew. One question at a time:
// where another is open, this one waits for its answer and looks again. Answers whether to go on.
export async function goOnWithout(way: Way, go: string, hooks: WayHooks = {}): Promise<boolean> {
  const phase = hooks.phase ?? (() => undefined);
  const stopped = hooks.until?.then(() => STOPPED) ?? new Promise<never>(() => undefined);
  const waitFor = async (settled: Promise<void>) => (await Promise.race([settled, stopped])) === STOPPED;
  const letGo = new Set<string>();
  for (;;) {
    if (savesWaitingFor(screenOf(way)) > 0) {
      phase("saving");
      const gaveUp = await waitFor(allAnswered(screenOf(way)));
      phase(null);
      if (gaveUp) return false;
      continue;
    }
    if (questionOpen()) {
      if (await waitFor(questionAnswered())) return false;
      continue;
    }
    const lost = unsavedNow().filter((h) => lostGoing(way, h) && !letGo.has(h.key));
    if (lost.length === 0) return true;
    phase("asking");
    const goOn = await askToGoOn(go, lost);
    phase(null);
    if (!goOn) return false;
    for (const h of lost) {
      letGo.add(h.key);
      h.letGo();
    }
  }
}
