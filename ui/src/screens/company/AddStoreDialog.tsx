import { useState } from "react";
import { CT } from "../../dictionary/company";
import { errorText } from "../../frame/errorText";
import { CompanyDialog } from "./CompanyDialog";
import { companyStore, runOp } from "./companyStore";
import css from "./Dialog.module.css";

const F = CT.frame;

export function AddStoreDialog({ onClose }: { onClose: () => void }) {
  const stores = companyStore((s) => s.view?.stores ?? []);
  const [name, setName] = useState("");
  const [template, setTemplate] = useState("");
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");

  const submit = async () => {
    setRunning(true);
    setError("");
    try {
      await runOp("add_store", { name, templateId: template === "" ? null : Number(template) });
      onClose();
    } catch (e) {
      setError(errorText(e));
      setRunning(false);
    }
  };

  return (
    <CompanyDialog
      label={F.addTitle}
      title={F.addTitle}
      onClose={running ? null : onClose}
      foot={
        <>
          <button type="button" className={css.button} disabled={running} onClick={onClose}>
            {F.addBack}
          </button>
          <button type="submit" form="company-add-store" className={css.primary} disabled={running}>
            {F.addSubmit}
          </button>
        </>
      }
    >
      <form
        id="company-add-store"
        className={css.body}
        style={{ padding: 0 }}
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <label className={css.field}>
          <span className={css.label}>{F.addName}</span>
          <input className={css.input} required maxLength={80} value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label className={css.field}>
          <span className={css.label}>{F.addTemplate}</span>
          <select className={css.input} value={template} onChange={(e) => setTemplate(e.target.value)}>
            <option value="">{F.addFresh}</option>
            {stores.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
          </select>
        </label>
        <p className={css.hint}>{F.addHint}</p>
        {error !== "" && (
          <p className={css.alert} role="alert">
            {error}
          </p>
        )}
      </form>
    </CompanyDialog>
  );
}
