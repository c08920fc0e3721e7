import { useState } from "react";
import { errorText } from "../../frame/errorText";
import { runOp } from "./companyStore";

// For a dialog whose work is one company operation: it closes when the operation worked and stays
// open with the reason when it did not.
export function useRunOp(onClose: () => void) {
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");
  const run = async (op: string, payload: Record<string, unknown>) => {
    setRunning(true);
    setError("");
    try {
      await runOp(op, payload);
      onClose();
    } catch (e) {
      setError(errorText(e));
      setRunning(false);
    }
  };
  return { running, error, setError, run };
}
