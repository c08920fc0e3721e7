import { leaveForGood } from "./replacing";

// Restoring or switching the store ends in a full reload, so every screen reads the store afresh.
export const pageReload = {
  run: () => window.location.reload(),
};

// Ends what replaced the store by starting the page over, `afterMs` later (time to read what was
// said): until the page has gone, its screens take no change and no other replacement starts.
export function startPageOver(afterMs = 0): void {
  leaveForGood();
  if (afterMs > 0) setTimeout(() => pageReload.run(), afterMs);
  else pageReload.run();
}

// A sentence the page must still say once it has started over: kept for this window only, and
// read once by the page's start, after any said before it (once each). A page that cannot keep it
// starts over without it.
const SAID_KEY = "harvo.saidBeforeReload";

export function sayAfterReload(text: string) {
  try {
    const before = window.sessionStorage.getItem(SAID_KEY);
    if (before !== null && before.split("\n").includes(text)) return;
    window.sessionStorage.setItem(SAID_KEY, before === null ? text : before + "\n" + text);
  } catch {
    /* the reload still shows the store as it is */
  }
}

export function takeSaidBeforeReload(): string | null {
  try {
    const text = window.sessionStorage.getItem(SAID_KEY);
    window.sessionStorage.removeItem(SAID_KEY);
    return text;
  } catch {
    return null;
  }
}
