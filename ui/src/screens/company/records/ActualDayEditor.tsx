import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { clockText } from "../../../frame/time";
import { useEditorDialog } from "../../../frame/useEditorDialog";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore } from "../companyStore";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";
import rec from "./Records.module.css";
import { newRow, readRows, rowsOf, type BlockRow } from "./recordsLogic";
import type { Person, WorkDay } from "../types";
import { useRunOp } from "../useRunOp";
import { Message } from "../Message";
import { StoreOptions } from "../NameOptions";

const R = CT.records;

interface Props {
  person: Person;
  date: string;
  day: WorkDay | undefined;
  onClose: () => void;
}

// Rows or a note other than those the editor opened with, or a save the store refused, are held
// unsaved: every way out asks first.
export function ActualDayEditor({ person, date, day, onClose }: Props) {
  const stores = companyStore((s) => s.view?.stores ?? []);
  const [opened] = useState(() => ({ rows: rowsOf(day?.actual?.blocks ?? day?.planned ?? []), note: day?.actual?.note ?? "" }));
  const [rows, setRows] = useState<BlockRow[]>(opened.rows);
  const [note, setNote] = useState(opened.note);
  const typed = note !== opened.note || JSON.stringify(rows) !== JSON.stringify(opened.rows);
  const editor = useEditorDialog(R.editorTitle(person.staff.name, date), typed, onClose);
  const { running: saving, error, setError, run } = useRunOp(onClose, editor.save);
  const storeName = (id: number) => stores.find((s) => s.id === id)?.name ?? "";
  const patch = (i: number, part: Partial<BlockRow>) => setRows((rs) => rs.map((r, n) => (n === i ? { ...r, ...part } : r)));

  const save = () => {
    const read = readRows(rows);
    if ("error" in read) {
      setError(read.error);
      return;
    }
    void run("actual", { day: { personId: person.staff.id, date, blocks: read.blocks, note } });
  };

  return (
    <CompanyDialog
      label={R.editorLabel}
      title={R.editorTitle(person.staff.name, date)}
      size="wide"
      onClose={saving ? null : editor.leave}
      question={editor.question}
      foot={
        <>
          {day?.recorded && (
            <button
              type="button"
              className={css.button}
              disabled={saving}
              onClick={() => void run("clear_actual", { personId: person.staff.id, date })}
            >
              {R.backToPlan}
            </button>
          )}
          <span style={{ flex: 1 }} />
          <DialogFoot back={R.closeUnsaved} onBack={editor.leave} action={R.save} busy={saving} onAction={save} />
        </>
      }
    >
      <fieldset disabled={saving} style={{ border: 0, margin: 0, padding: 0, display: "contents" }}>
        <p className={css.hint}>{R.editorHint}</p>
        <details>
          <summary>{R.plannedFold}</summary>
          {(day?.planned ?? []).length === 0 ? (
            <p className={css.hint}>{R.noPlan}</p>
          ) : (
            day!.planned.map((b, i) => (
              <p key={i} className={css.hint}>
                {R.plannedLine(storeName(b.storeId), clockText(b.fromMin), clockText(b.toMin), b.breakMin)}
              </p>
            ))
          )}
        </details>
        {rows.length === 0 && <p className={css.warn}>{R.noRows}</p>}
        {rows.map((row, i) => {
          const n = i + 1;
          return (
            <div key={i} className={rec.blockRow}>
              <div className={rec.blockHead}>
                <span>{R.rowTitle(n)}</span>
                <button type="button" className={css.button} onClick={() => setRows((rs) => rs.filter((_, k) => k !== i))}>
                  {R.removeRow}
                </button>
              </div>
              <label className={css.field}>
                <span className={css.label}>{R.store}</span>
                <select className={css.input} value={row.storeId} onChange={(e) => patch(i, { storeId: Number(e.target.value) })}>
                  <StoreOptions stores={stores} />
                </select>
              </label>
              <label className={css.field}>
                <span className={css.label}>{R.start}</span>
                <input
                  className={css.input}
                  required
                  aria-label={R.rowStart(n)}
                  placeholder={R.startPlaceholder}
                  value={row.from}
                  onChange={(e) => patch(i, { from: e.target.value })}
                />
              </label>
              <label className={css.field}>
                <span className={css.label}>{R.end}</span>
                <input
                  className={css.input}
                  required
                  aria-label={R.rowEnd(n)}
                  placeholder={R.endPlaceholder}
                  value={row.to}
                  onChange={(e) => patch(i, { to: e.target.value })}
                />
              </label>
              <label className={css.field}>
                <span className={css.label}>{R.breakMin}</span>
                <input
                  className={css.input}
                  required
                  inputMode="numeric"
                  aria-label={R.rowBreak(n)}
                  value={row.breakText}
                  onChange={(e) => patch(i, { breakText: e.target.value })}
                />
              </label>
              <label className={css.field}>
                <span className={css.label}>{R.breakStart}</span>
                <input
                  className={css.input}
                  aria-label={R.rowBreakStart(n)}
                  disabled={row.breakText === "0"}
                  value={row.breakStart}
                  onChange={(e) => patch(i, { breakStart: e.target.value })}
                />
              </label>
            </div>
          );
        })}
        <div className={css.row}>
          <button type="button" className={css.button} onClick={() => setRows((rs) => [...rs, newRow(person.homeStoreId)])}>
            {R.addRow}
          </button>
          <button type="button" className={css.button} onClick={() => setRows([])}>
            {R.absent}
          </button>
        </div>
        <label className={css.field}>
          <span className={css.label}>{R.note}</span>
          <textarea className={css.input} rows={2} maxLength={2000} value={note} onChange={(e) => setNote(e.target.value)} />
        </label>
        <Message text={error} className={css.alert} role="alert" />
      </fieldset>
    </CompanyDialog>
  );
}
