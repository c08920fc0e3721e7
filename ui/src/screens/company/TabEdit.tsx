import { useState, type ReactNode } from "react";
import { errorText } from "../../frame/errorText";
import { useOwnSave } from "../../frame/useOwnSave";
import css from "./CompanyScreen.module.css";
import { Message } from "./Message";
import tab from "./Tab.module.css";

// A tab that edits a copy of one part of the company document and saves it as a whole: what the save
// answers becomes the new copy; going back restores the saved part. What differs from the saved part,
// or what the store refused, is held unsaved under `what` (the tab's name) until it is saved or let go.
export function useTabEdit<T>(
  what: string,
  saved: T,
  isDirty: (edit: T, saved: T) => boolean,
  savedText: string,
  send: (edit: T) => Promise<T>,
) {
  const [edit, setEdit] = useState<T>(() => structuredClone(saved));
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState("");
  const [error, setError] = useState("");

  const revertNow = () => {
    setEdit(structuredClone(saved));
    setMessage("");
    setError("");
  };
  const own = useOwnSave(what, isDirty(edit, saved), revertNow);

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
      const answer = await own.save(() => send(sent));
      // What was typed while the save was on its way stays, and shows as a change not yet saved.
      setEdit((current) => (current === sent ? structuredClone(answer) : current));
      setMessage(savedText);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  // Going back lets go of a refusal too, though what is shown may already be the saved part.
  return { edit, change, holds: own.holds(), saving, message, error, setError, save, revert: own.letGo };
}

interface FormProps {
  state: Pick<ReturnType<typeof useTabEdit>, "holds" | "saving" | "message" | "error" | "save" | "revert">;
  // The screen runs another command: nothing may be saved meanwhile.
  busy: boolean;
  revertText: string;
  saveText: string;
  children: ReactNode;
}

export function TabEditForm({ state, busy, revertText, saveText, children }: FormProps) {
  const still = state.saving || busy || !state.holds;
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
