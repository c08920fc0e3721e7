import { useState } from "react";
import type { FileDialogOptions } from "../../../frame/bridge";
import { errorText } from "../../../frame/errorText";
import { saveFileDialog } from "../../../frame/fileDialogs";

// For an output dialog that writes a file where the user chooses: whether it is working, the failure
// and the result line. Cancelling the save dialog changes nothing.
export function useFileOutput() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");

  const saveAs = async (options: FileDialogOptions, write: (path: string) => Promise<unknown>, savedText: string) => {
    setError("");
    setNotice("");
    try {
      const path = await saveFileDialog(options);
      if (path === null) return;
      setBusy(true);
      await write(path);
      setNotice(savedText);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return { busy, error, setError, notice, saveAs };
}
