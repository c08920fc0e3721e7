import { useState, type ReactNode } from "react";
import { errorText } from "../../frame/errorText";
import css from "./CompanyScreen.module.css";
import type { DirtyFlags } from "./companyStore";
import { Message } from "./Message";
import tab from "./Tab.module.css";
import { useDirtyFlag } from "./useDirtyFlag";

// A tab that edits a copy of one part of the company document and saves it as a whole: what the save
// answers becomes the new copy; going back restores the saved part.
export function useTabEdit<T>(
  key: keyof DirtyFlags,
  saved: T,
  isDirty: (edit: T, saved: T) => boolean,
  savedText: string,
  send: (edit: T) => Promise<T>,
) {
  const [edit, setEdit] = useState<T>(() => structuredClone(saved));
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState("");
  const [error, setError] = useState("");

  const dirty = isDirty(edit, saved);
  useDirtyFlag(key, dirty);

  const change = (next: T) => {
    setEdit(next);
    setMessage("");
  };

  const save = async () => {
    setSaving(true);
    setError("");
    setMessage("");
    try {
      const sent = edit;
      const answer = await send(sent);
      // What was typed while the save was on its way stays, and shows as a change not yet saved.
      setEdit((current) => (current === sent ? structuredClone(answer) : current));
      setMessage(savedText);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  const revert = () => {
    setEdit(structuredClone(saved));
    setMessage("");
    setError("");
  };

  return { edit, change, dirty, saving, message, error, setError, save, revert };
}

interface FormProps {
  state: Pick<ReturnType<typeof useTabEdit>, "dirty" | "saving" | "message" | "error" | "save" | "revert">;
  // The screen runs another command: nothing may be saved meanwhile.
  busy: boolean;
  revertText: string;
  saveText: string;
  children: ReactNode;
}

export function TabEditForm({ state, busy, revertText, saveText, children }: FormProps) {
  const still = state.saving || busy || !state.dirty;
  return (
    <form
      className={tab.column}
      onSubmit={(e) => {
        e.preventDefault();
        void state.save();
      }}
    >
      {children}
      <Message text={state.error} className={css.error} role="alert" />
      <Message text={state.message} className={css.notice} role="status" />
      <div className={tab.actions}>
        <button type="button" className={css.button} disabled={still} onClick={state.revert}>
          {revertText}
        </button>
        <button type="submit" className={css.primary} disabled={still}>
          {saveText}
        </button>
      </div>
    </form>
  );
}
