import { useState } from "react";
import { T } from "../dictionary";
import { ModalQuestion } from "./ModalQuestion";
import { useOwnSave } from "./useOwnSave";

// A dialog that edits something and saves it with a button of its own (a person, a day's worked
// hours, a new store's name). What it holds unsaved, typed or refused by the store, is held for the
// window's close and whatever replaces the data shown, as any part with a save of its own; and every
// way out of the dialog (its ✕ and やめる, Escape, a press beside it) asks first, as the person
// editor always has: in the words of what was typed, or of what the store refused. `what` names it
// as the question names it; `typed` tells whether what it shows differs from what is stored.
export function useEditorDialog(what: string, typed: boolean | (() => boolean), close: () => void) {
  const own = useOwnSave(what, typed, close);
  const [asking, setAsking] = useState(false);
  const leave = () => {
    if (!own.holds()) return close();
    setAsking(true);
  };
  const question = asking && (
    <ModalQuestion
      body={own.refusedNow() ? T.check.refusedDiscard : T.check.discard}
      okLabel={T.confirm.close}
      final
      onOk={() => {
        setAsking(false);
        own.letGo();
      }}
      onCancel={() => setAsking(false)}
    />
  );
  return { save: own.save, leave, question, refusedNow: own.refusedNow };
}
