import { T } from "../dictionary";
import { errorText } from "./errorText";
import { createStore } from "../stores/createStore";
import { goOnWithout, type WayPhase } from "./goOnWithout";
import { questionOpen } from "./goOnAsking";

// What replaces the data shown, named as the page tells it.
export type Replacement = keyof typeof T.change.replacements;

// What each replacement drops: the page starts over (or the program is replaced), or a month of the
// table is made anew.
const STARTS_OVER: readonly Replacement[] = ["switch", "addStore", "restore", "company", "update"];

// The one replacement under way: what it is, and whether it is deciding whether it may go (a moment),
// waits for the saves on their way before it, asks the user first, or runs. While it waits, `withdraw`
// stops it (やめる): nothing runs.
export interface Replacing {
  what: Replacement;
  phase: "deciding" | "saving" | "asking" | "running";
  withdraw: () => void;
}

// The replacement under way, for the line that tells the user it waits or runs, and whether it has
// sent the page away (a reload, the program replaced): then it stays until the page goes, and what
// sent it away has said so. `ended` tells of the replacement that ended last whether it ran, and
// whether it replaced the data shown.
interface Ended {
  what: Replacement;
  ran: boolean;
  replaced: boolean;
}
export const replacingStore = createStore<{ now: Replacing | null; sentAway: boolean; ended: Ended | null }>(() => ({
  now: null,
  sentAway: false,
  ended: null,
}));
// Counts the pages a test plays in one module, so that a replacement of an earlier one ends nothing.
let pageNumber = 0;

// Whether the data shown is being replaced now, or the page has been sent away.
export const dataBeingReplaced = () => replacingStore.getState().now !== null;

// Whether one of these replacements has not begun to work: it is deciding whether to ask the user
// first, or asking, or it ended without running (戻る, やめる). What is beneath says nothing of working.
const useNotYetBegun = (...what: Replacement[]) =>
  replacingStore((s) =>
    s.now !== null
      ? (s.now.phase === "deciding" || s.now.phase === "asking") && what.includes(s.now.what)
      : s.ended !== null && !s.ended.ran && what.includes(s.ended.what),
  );

// What a part that starts one of these replacements shows as working: it was pressed, and the user
// is not being asked first (nor is it deciding whether to ask, a moment that would only flicker).
export function useWorkingOn(pressed: boolean, ...what: Replacement[]): boolean {
  const notYet = useNotYetBegun(...what);
  return pressed && !notYet;
}

// A replacement that was not started: another one was under way, or a question waits for its answer.
// Its message says why and what to do.
export class ReplacingRefused extends Error {}

// A replacement the user chose not to make (戻る, or やめる while it waited) where it would have left
// something unsaved or waited on a save: nothing was done, and nothing is to be said.
export class ReplacingDeclined extends Error {}

// What a replacement that did not happen says on its screen: why, in the failure's words; nothing
// where the user chose to stay (戻る), since all is as it was.
export const notReplacedText = (e: unknown): string => (e instanceof ReplacingDeclined ? "" : errorText(e));

// Why a replacement cannot start now, or null.
function replacementUnderWay(): string | null {
  const under = replacingStore.getState().now;
  if (questionOpen() || under?.phase === "asking") return T.change.questionWaits;
  return under === null ? null : T.change.anotherReplacing(T.change.replacements[under.what].doing);
}

// Replaces what the page shows (another store, a restored copy, company mode, a month made anew,
// the program itself by an update) once every save on its way has answered, in the data it was
// made in, and once the user has chosen to go on without whatever it would leave unsaved (戻る, or
// やめる while it waits, rejects with `ReplacingDeclined`, nothing done). One at a time: a second one
// started meanwhile would run on the data the first puts in place; it is refused, with why. While it
// runs, every save is held by the gate that all commands pass (`saveGate.ts`), and the page takes no
// input (`ReplacingStatus`).
// `replace` ends with whatever shows the new data (the month read again, or the page sent away by
// `leaveForGood`), so that nothing is asked of the data shown before it. `month` (`monthKey`) is the
// month a replacement of the month table makes anew.
export async function replacingData<R>(what: Replacement, replace: () => Promise<R>, month = ""): Promise<R> {
  const busy = replacementUnderWay();
  if (busy !== null) throw new ReplacingRefused(busy);
  const page = pageNumber;
  let withdraw = () => undefined as void;
  const withdrawn = new Promise<void>((resolve) => (withdraw = resolve));
  const phase = (now: Replacing["phase"]) => {
    if (page === pageNumber) replacingStore.setState({ now: { what, phase: now, withdraw } });
  };
  phase("deciding");
  let ran = false;
  let replaced = false;
  try {
    const way = STARTS_OVER.includes(what) ? ({ to: "away" } as const) : ({ to: "month", month } as const);
    const goOn = await goOnWithout(way, T.change.replacements[what].go, {
      phase: (now: WayPhase) => phase(now ?? "deciding"),
      until: withdrawn,
    });
    if (!goOn) throw new ReplacingDeclined();
    phase("running");
    ran = true;
    const result = await replace();
    replaced = what !== "update";
    return result;
  } finally {
    if (!replacingStore.getState().sentAway && page === pageNumber) replacingStore.setState({ now: null, ended: { what, ran, replaced } });
  }
}

// The page is sent away (it starts over, or the program is replaced): the data it shows takes
// nothing more, and no other replacement starts, until it has gone.
export function leaveForGood(): void {
  replacingStore.setState({ sentAway: true });
}

// A page as it starts: nothing being replaced. A page starts so by itself; a test asks.
export function replacingForgotten(): void {
  pageNumber++;
  replacingStore.setState({ now: null, sentAway: false, ended: null });
}
