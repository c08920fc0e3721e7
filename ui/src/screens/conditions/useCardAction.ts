import { useState } from "react";
import { errorText } from "../../frame/errorText";

// A card's own line: what its last action (adding, hiding, deleting, a button's save) came to. An
// action that stored what it sent reads back what it changed, and the screen says it was saved; one
// that failed says why on the card's line and answers false.
export function useCardAction(onSaved: () => void) {
  const [error, setError] = useState<string | null>(null);
  const run = async (action: () => Promise<unknown>): Promise<boolean> => {
    setError(null);
    try {
      await action();
      onSaved();
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    }
  };
  return { error, setError, run };
}
