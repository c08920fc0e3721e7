import { useState } from "react";
import { errorText } from "../../frame/errorText";
import { runOp } from "./companyStore";

// Runs a dialog's save: through an editor's own save (`useEditorDialog`), which holds a refusal until
// it is saved or let go; straight where the dialog edits nothing.
type Saving = <R>(run: () => Promise<R>) => Promise<R>;
const straight: Saving = (run) => run();

// For a dialog whose work is one company operation: it closes when the operation worked and stays
// open with the reason when it did not.
export function useRunOp(onClose: () => void, save: Saving = straight) {
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");
  const run = async (op: string, payload: Record<string, unknown>) => {
    setRunning(true);
    setError("");
    try {
      await save(() => runOp(op, payload));
      onClose();
    } catch (e) {
      setError(errorText(e));
      setRunning(false);
    }
  };
  return { running, error, setError, run };
}
