import { T } from "../dictionary";
import type { CommandKind } from "./commandKinds";
import { sayAfterReload } from "./pageReload";
import { replacingStore } from "./replacing";
import { sentOnItsWay as counted } from "./savesOnTheirWay";

// The one way every command reaches the host. A save belongs to the data shown when it was made: the
// store open, and the month of the table. Once the command that replaces that data has been sent
// (another store, a copy restored, company mode, a month made anew), a save asked for meanwhile is
// held, since in the window it would be served after that command, on the data put in its place. It
// is sent once the replacement has ended without replacing anything (refused, declined, failed), and
// refused, with why, once it has: it is never written to other data. A page sent away takes no save.
// Every save sent is on its way until it answers (`sentOnItsWay`): the window's close and every
// replacement wait for it, whichever screen made it (`savesOnTheirWay.ts`).


// Why a save was not sent: the data it was made on was replaced, or is being replaced for good. Told
// where the save was made, and on the page that follows where that page goes.
export class SaveRefused extends Error {
  readonly kind = "refused";
}

// A note the program made of itself is no change of the user's: it is not told.
function refused(pageGoes: boolean, kind: CommandKind): Promise<never> {
  if (pageGoes && kind === "save") sayAfterReload(T.change.replacing);
  return Promise.reject(new SaveRefused(T.change.replacing));
}

// Settles with whether the replacement under way replaced the data, once it has ended.
function replacementOutcome(): Promise<boolean> {
  return new Promise((resolve) => {
    const stop = replacingStore.subscribe((s) => {
      if (s.sentAway) resolve(true);
      else if (s.now === null) resolve(s.ended?.replaced === true);
      else return;
      stop();
    });
  });
}

async function heldWhileReplacing<T>(kind: CommandKind, send: () => Promise<T>): Promise<T> {
  if (await replacementOutcome()) return refused(replacingStore.getState().sentAway, kind);
  return sendSave(kind, send);
}

function sendSave<T>(kind: CommandKind, send: () => Promise<T>): Promise<T> {
  const { now, sentAway } = replacingStore.getState();
  if (sentAway) return refused(true, kind);
  if (now?.phase === "running") return heldWhileReplacing(kind, send);
  return counted(send());
}

export function throughSaveGate<T>(name: string, kind: CommandKind, send: () => Promise<T>): Promise<T> {
  if (kind === "read") return send();
  if (kind !== "replace") return sendSave(kind, send);
  // A replacement's own command goes only as that replacement runs.
  if (replacingStore.getState().now?.phase !== "running") return Promise.reject(new Error(T.err.unknown + "（" + name + "）"));
  return counted(send());
}
