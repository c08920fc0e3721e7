import { act, fireEvent, waitFor } from "@testing-library/react";
import { vi } from "vitest";
import { SEEN_AFTER_MS } from "./ModalQuestion";

// Presses a question's button as a user does once the question could be seen: a question takes no
// press in its first moments. Under fake timers those moments are let pass; else they are waited for.
export async function pressOnceSeen(button: HTMLElement): Promise<void> {
  if (vi.isFakeTimers()) await act(() => vi.advanceTimersByTimeAsync(SEEN_AFTER_MS));
  else {
    await waitFor(
      () => {
        if (button.getAttribute("aria-disabled") === "true") throw new Error("the question has only just shown");
      },
      { timeout: 20 * SEEN_AFTER_MS },
    );
  }
  fireEvent.click(button);
}
