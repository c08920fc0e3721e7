import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { useEditorDialog } from "../../../frame/useEditorDialog";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore } from "../companyStore";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";
import { Message } from "../Message";
import { StoreOptions } from "../NameOptions";
import { useRunOp } from "../useRunOp";

const F = CT.frame;

// The name of a store to add, typed and not yet added or refused, is held unsaved: every way out asks.
export function AddStoreDialog({ onClose }: { onClose: () => void }) {
  const stores = companyStore((s) => s.view?.stores ?? []);
  const [name, setName] = useState("");
  const [template, setTemplate] = useState("");
  const editor = useEditorDialog(F.addHeld(name.trim()), name.trim() !== "", onClose);
  const { running, error, run } = useRunOp(onClose, editor.save);

  return (
    <CompanyDialog
      label={F.addTitle}
      title={F.addTitle}
      onClose={running ? null : editor.leave}
      form={{
        id: "company-add-store",
        onSubmit: () => void run("add_store", { name, templateId: template === "" ? null : Number(template) }),
      }}
      foot={<DialogFoot back={F.addBack} onBack={editor.leave} action={F.addSubmit} busy={running} form="company-add-store" />}
      question={editor.question}
    >
      <label className={css.field}>
        <span className={css.label}>{F.addName}</span>
        <input className={css.input} required maxLength={80} value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <label className={css.field}>
        <span className={css.label}>{F.addTemplate}</span>
        <select className={css.input} value={template} onChange={(e) => setTemplate(e.target.value)}>
          <option value="">{F.addFresh}</option>
          <StoreOptions stores={stores} />
        </select>
      </label>
      <p className={css.hint}>{F.addHint}</p>
      <Message text={error} className={css.alert} role="alert" />
    </CompanyDialog>
  );
}
