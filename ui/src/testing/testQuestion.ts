import { act, fireEvent, waitFor } from "@testing-library/react";
import { vi } from "vitest";
import { SEEN_AFTER_MS } from "../frame/pressRule";

// Whether the dialog a button is in takes presses yet: a dialog takes none in its first moments
// (`pressRule.ts`), and says so on itself.
const unready = (button: HTMLElement) => button.closest("dialog")?.getAttribute("aria-disabled") === "true";

// Lets a dialog's first moments pass as a user reading it does: under fake timers they are let pass,
// frame by frame; else they are waited for.
export async function seenOnce(button: HTMLElement): Promise<void> {
  if (vi.isFakeTimers()) {
    for (let waited = 0; unready(button) && waited < 20 * SEEN_AFTER_MS; waited += 50) await act(() => vi.advanceTimersByTimeAsync(50));
  } else {
    await waitFor(
      () => {
        if (unready(button)) throw new Error("the dialog has only just shown");
      },
      { timeout: 20 * SEEN_AFTER_MS },
    );
  }
}

// Presses a dialog's button as a user does once the dialog could be read.
export async function pressOnceSeen(button: HTMLElement): Promise<void> {
  await seenOnce(button);
  fireEvent.click(button);
}
