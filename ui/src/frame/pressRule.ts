// Which presses a dialog takes as the user's answer. A press counts only if it began once the dialog
// could be read: after the first frame drawn once it showed, and longer after that than a
// double-click takes. So the second press of a double-click, a press queued while the window waited
// on a save, a key held down, and a second press on the spot that raised the dialog all answer
// nothing. Each press is judged by its own time, never by when it reached the page.

// How long a dialog shows before a press may answer it: longer than a double-click takes.
export const SEEN_AFTER_MS = 500;
// How near to the press that raised a dialog a press counts as the same spot, in pixels.
export const SAME_SPOT_PX = 12;

export interface Spot {
  x: number;
  y: number;
}

// The press that went down last, with its own time and where it was, and the control it was on.
let lastPointer: (Spot & { time: number }) | null = null;
// Keys down now: since when, whether they repeated (held), and when they last went down.
const keysDown = new Map<string, { since: number; repeated: boolean; lastAt: number }>();
// The key released last, as Space presses a button on its release.
let lastKeyUp: { key: string; since: number; repeated: boolean; at: number } | null = null;
// The control the user last pressed, or the field a key was typed in: where the focus goes back to.
let lastPressed: Element | null = null;
const FOCUSABLE = "button, a[href], input, select, textarea, [tabindex]";

// An event's own time on the clock of `performance.now()`. Browsers stamp events so; a test's page
// stamps them with the wall clock.
function timeOf(e: Event): number {
  return e.timeStamp > 1e12 ? e.timeStamp - (Date.now() - performance.now()) : e.timeStamp;
}

// Listened for from the page's start, before any dialog listens. (A module read outside a page,
// for its texts, listens to nothing.)
if (typeof window !== "undefined") {
  window.addEventListener(
    "pointerdown",
    (e) => {
      lastPointer = { time: timeOf(e), x: e.clientX, y: e.clientY };
      lastPressed = e.target instanceof Element ? e.target.closest(FOCUSABLE) : null;
    },
    true,
  );
  window.addEventListener(
    "keydown",
    (e) => {
      lastPressed = document.activeElement;
      const held = keysDown.get(e.key);
      if (e.repeat && held) Object.assign(held, { repeated: true, lastAt: timeOf(e) });
      else keysDown.set(e.key, { since: timeOf(e), repeated: e.repeat, lastAt: timeOf(e) });
    },
    true,
  );
  window.addEventListener(
    "keyup",
    (e) => {
      const held = keysDown.get(e.key);
      keysDown.delete(e.key);
      lastKeyUp = held ? { key: e.key, ...held, at: timeOf(e) } : null;
    },
    true,
  );
  // A key released while the window was not ours is never heard.
  window.addEventListener("blur", () => keysDown.clear());
}

// A page as it starts has heard no press; a test, which plays many pages in one module, asks.
export function pressesForgotten(): void {
  lastPointer = null;
  keysDown.clear();
  lastKeyUp = null;
  lastPressed = null;
}

export const pressedLast = (): Element | null => lastPressed;
export const spotPressedLast = (): Spot | null => (lastPointer === null ? null : { x: lastPointer.x, y: lastPointer.y });

const near = (a: Spot, b: Spot) => Math.abs(a.x - b.x) <= SAME_SPOT_PX && Math.abs(a.y - b.y) <= SAME_SPOT_PX;

// How soon after its key a click is that key's own: the platform clicks in the same task.
const SAME_TASK_MS = 50;

// The key that made a click that no pointer made: Enter presses on its way down, Space on its way up.
function keyOfClick(now: number): { since: number; repeated: boolean } | null {
  const enter = keysDown.get("Enter");
  if (enter !== undefined && now - enter.lastAt < SAME_TASK_MS) return enter;
  if (lastKeyUp !== null && lastKeyUp.key === " " && now - lastKeyUp.at < SAME_TASK_MS) return lastKeyUp;
  return null;
}

// Whether a click answers a dialog that may be answered from `readyAt` on (null: not yet drawn), and
// that a press at `raisedAt` brought up.
export function pressCounts(e: MouseEvent, readyAt: number | null, raisedAt: Spot | null): boolean {
  if (readyAt === null || e.detail > 1) return false;
  const now = timeOf(e);
  if (e.detail === 1 && lastPointer !== null) {
    if (lastPointer.time < readyAt) return false;
    return raisedAt === null || !near(lastPointer, raisedAt);
  }
  const key = keyOfClick(now);
  // Pressed by assistive technology (or a script): judged by when it came.
  if (key === null) return now >= readyAt;
  return !key.repeated && key.since >= readyAt;
}
