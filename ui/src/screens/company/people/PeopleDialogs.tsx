import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { useEditorDialog } from "../../../frame/useEditorDialog";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore } from "../companyStore";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";
import { Message } from "../Message";
import { PersonOptions, StoreOptions } from "../NameOptions";
import { pastedNames } from "./staffLogic";
import { useRunOp } from "../useRunOp";
import { storeName } from "../viewLogic";

const S = CT.staff;

// The names pasted and not yet registered, or refused, are held unsaved: every way out asks.
export function PasteDialog({ onClose }: { onClose: () => void }) {
  const view = companyStore((s) => s.view)!;
  const [text, setText] = useState("");
  const [storeId, setStoreId] = useState(view.stores[0]?.id ?? 0);
  const [template, setTemplate] = useState("");
  const names = pastedNames(text);
  const editor = useEditorDialog(S.pasteHeld, names.length > 0, onClose);
  const { running, error, run } = useRunOp(onClose, editor.save);

  return (
    <CompanyDialog
      label={S.pasteLabel}
      title={S.pasteTitle}
      onClose={running ? null : editor.leave}
      question={editor.question}
      foot={
        <DialogFoot
          back={S.back}
          onBack={editor.leave}
          action={S.pasteSubmit}
          busy={running}
          blocked={names.length === 0}
          onAction={() => void run("bulk_people", { names, storeId, templateId: template === "" ? null : Number(template) })}
        />
      }
    >
      <p className={css.text}>{S.pasteText}</p>
      <textarea
        className={css.input}
        rows={8}
        aria-label={S.pasteArea}
        placeholder={S.pastePlaceholder}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <div className={css.row}>
        <label className={css.field}>
          <span className={css.label}>{S.home}</span>
          <select className={css.input} value={storeId} onChange={(e) => setStoreId(Number(e.target.value))}>
            <StoreOptions stores={view.stores} />
          </select>
        </label>
        <label className={css.field}>
          <span className={css.label}>{S.pasteTemplate}</span>
          <select className={css.input} value={template} onChange={(e) => setTemplate(e.target.value)}>
            <option value="">{S.pasteLater}</option>
            <PersonOptions people={view.people} />
          </select>
        </label>
      </div>
      <p className={css.hint}>{(template === "" ? S.pasteHintPlain : S.pasteHintTemplate) + S.pasteCount(names.length)}</p>
      <Message text={error} className={css.alert} role="alert" />
    </CompanyDialog>
  );
}

// The two registers chosen and not yet merged, or refused, are held unsaved: every way out asks.
export function MergeDialog({ onClose }: { onClose: () => void }) {
  const view = companyStore((s) => s.view)!;
  const [keep, setKeep] = useState("");
  const [remove, setRemove] = useState("");
  const editor = useEditorDialog(S.mergeHeld, keep !== "" || remove !== "", onClose);
  const { running, error, run } = useRunOp(onClose, editor.save);
  const label = (id: number) => {
    const p = view.people.find((x) => x.staff.id === id)!;
    return S.mergeOption(p.staff.name, storeName(view, p.homeStoreId) ?? "");
  };

  return (
    <CompanyDialog
      label={S.mergeLabel}
      title={S.mergeTitle}
      onClose={running ? null : editor.leave}
      question={editor.question}
      foot={
        <DialogFoot
          back={S.back}
          onBack={editor.leave}
          action={S.mergeSubmit}
          busy={running}
          blocked={keep === "" || remove === "" || keep === remove}
          onAction={() => void run("merge_people", { keepId: Number(keep), removeId: Number(remove) })}
        />
      }
    >
      <p className={css.text}>{S.mergeText}</p>
      <div className={css.row}>
        <label className={css.field} style={{ flex: 1 }}>
          <span className={css.label}>{S.mergeKeep}</span>
          <select className={css.input} value={keep} onChange={(e) => setKeep(e.target.value)}>
            <option value="">{S.mergePick}</option>
            {view.people.map((p) => (
              <option key={p.staff.id} value={p.staff.id}>
                {label(p.staff.id)}
              </option>
            ))}
          </select>
        </label>
        <label className={css.field} style={{ flex: 1 }}>
          <span className={css.label}>{S.mergeRemove}</span>
          <select className={css.input} value={remove} onChange={(e) => setRemove(e.target.value)}>
            <option value="">{S.mergePick}</option>
            {view.people
              .filter((p) => String(p.staff.id) !== keep)
              .map((p) => (
                <option key={p.staff.id} value={p.staff.id}>
                  {label(p.staff.id)}
                </option>
              ))}
          </select>
        </label>
      </div>
      <p className={css.warn}>{S.mergeWarn}</p>
      <Message text={error} className={css.alert} role="alert" />
    </CompanyDialog>
  );
}
