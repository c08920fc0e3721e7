import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { companyJinjerCsv } from "../../../frame/commands";
import { errorText } from "../../../frame/errorText";
import { openFileDialog } from "../../../frame/fileDialogs";
import { monthStore } from "../../../stores/monthStore";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore } from "../companyStore";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";
import out from "./Output.module.css";
import type { CompanyView } from "../types";
import { useFileOutput } from "./useFileOutput";
import { monthPrefix } from "../viewLogic";
import { Message } from "../Message";
import { StoreOptions } from "../NameOptions";

const O = CT.output;
const CSV = [{ name: O.csvFilter, extensions: ["csv"] }];

// Duties of the store this month whose person has no employee id at jinjer: the export would lose them.
export function missingJinjerIds(view: CompanyView, storeId: number, year: number, month: number): number {
  const prefix = monthPrefix(year, month);
  const withId = new Set(view.planningPolicy.people.filter((p) => p.jinjerId !== "").map((p) => p.personId));
  return view.duties.filter((d) => d.storeId === storeId && d.date.startsWith(prefix) && !withId.has(d.personId)).length;
}

export function JinjerDialog({ onClose }: { onClose: () => void }) {
  const view = companyStore((s) => s.view)!;
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [storeId, setStoreId] = useState(view.stores[0]?.id ?? 0);
  const [template, setTemplate] = useState<string | null>(null);
  const { busy: saving, error, setError, notice, saveAs } = useFileOutput();

  const missing = missingJinjerIds(view, storeId, year, month);
  const warn = view.issues.some((i) => i.kind === "constraint" && (i.storeId === null || i.storeId === storeId));
  const storeName = view.stores.find((s) => s.id === storeId)?.name ?? O.csvStoreFallback;

  const choose = async () => {
    setError("");
    try {
      const path = await openFileDialog({ multiple: false, filters: CSV });
      if (path !== null) setTemplate(path);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const save = async () => {
    if (template === null) return;
    await saveAs(
      { defaultPath: O.csvName(year, month, storeName), filters: CSV },
      (path) => companyJinjerCsv(year, month, storeId, template, path),
      O.csvSaved,
    );
  };

  return (
    <CompanyDialog
      label={O.jinjerLabel}
      title={O.jinjerTitle}
      onClose={saving ? null : onClose}
      foot={
        <DialogFoot
          back={O.close}
          onBack={onClose}
          action={O.saveCsv}
          busy={saving}
          blocked={template === null || missing > 0}
          onAction={() => void save()}
        />
      }
    >
      <p className={css.hint}>{O.jinjerHint}</p>
      <label className={css.field}>
        <span className={css.label}>{O.jinjerStore}</span>
        <select className={css.input} value={storeId} onChange={(e) => setStoreId(Number(e.target.value))}>
          <StoreOptions stores={view.stores} />
        </select>
      </label>
      <div className={css.row}>
        <button type="button" className={css.button} disabled={saving} onClick={() => void choose()}>
          {O.chooseTemplate}
        </button>
        <span className={out.path}>{template ?? O.noTemplate}</span>
      </div>
      {missing > 0 && <p className={css.warn}>{O.missingIds}</p>}
      {warn && <p className={css.warn}>{O.jinjerWarn}</p>}
      <Message text={error} className={css.alert} role="alert" />
      <Message text={notice} className={out.notice} role="status" />
    </CompanyDialog>
  );
}
