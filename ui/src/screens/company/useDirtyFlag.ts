import { useEffect } from "react";
import { setDirty, type DirtyFlags } from "./companyStore";

// Tells the screen that this part holds unsaved edits, and takes the word back when the part goes away.
export function useDirtyFlag(key: keyof DirtyFlags, dirty: boolean): void {
  useEffect(() => setDirty(key, dirty), [key, dirty]);
  useEffect(() => () => setDirty(key, false), [key]);
}
