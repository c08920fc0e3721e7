// What a field that saves on being left has typed is not lost when the window closes: closing the
// window is leaving the field. The host asks the page, before its window goes, to leave the field
// that holds the focus and waits for the answer (no longer than a bound of its own).

declare global {
  interface Window {
    // Called by the host when the user closes the window; settles once every save of a field left
    // has answered.
    __harvoLeave?: () => Promise<void>;
  }
}

// The saves that leaving a field started, until each has answered.
const saving = new Set<Promise<unknown>>();

// Every field that saves when it is left hands that save here, so that a close waits for it.
export function savedOnLeaving<T>(save: Promise<T>): Promise<T> {
  saving.add(save);
  const done = () => void saving.delete(save);
  save.then(done, done);
  return save;
}

// Leaves the focused field as a click elsewhere would: its own leaving runs, with its own checks,
// so a value it refuses is not saved. Settles when every save of a field left (this one, and any
// left just before) has answered, whether it was taken or refused.
export async function leaveFields(): Promise<void> {
  const focused = document.activeElement;
  if (focused instanceof HTMLElement) focused.blur();
  while (saving.size > 0) await Promise.allSettled([...saving]);
}

export function offerLeavingToHost(): void {
  window.__harvoLeave = leaveFields;
}
