import { useState } from "react";
import { T } from "../../dictionary";
import { deletePattern, patternInUse, savePattern } from "../../frame/commands";
import { ModalQuestion } from "../../frame/ModalQuestion";
import { errorText } from "../../frame/errorText";
import type { PatternInput, ShiftPattern } from "../../frame/records";
import { minutesText, parseTimeText } from "../../frame/time";
import { RowMessage } from "../../frame/RowMessage";
import { draftField, useDraftRows } from "../../frame/useDraftRows";
import { monthStore } from "../../stores/monthStore";
import css from "./Card.module.css";
import { useCardAction } from "./useCardAction";
import { useRowsGoing } from "./useRowsGoing";

export interface PatternRow {
  id: number;
  name: string;
  from: string;
  to: string;
  breakText: string;
}

export function rowOf(p: ShiftPattern): PatternRow {
  return { id: p.id, name: p.name, from: minutesText(p.startMin), to: minutesText(p.endMin), breakText: String(p.breakMin) };
}

const WHOLE = /^\d+$/;

export function checkPatternRow(row: PatternRow): { error: string } | { pattern: PatternInput } {
  const name = row.name.trim();
  if (name === "") return { error: T.check.needName };
  const start = parseTimeText(row.from);
  const end = parseTimeText(row.to);
  if (start === null || end === null) return { error: T.check.timeShape };
  if (end <= start) return { error: T.check.endBeforeStart };
  const b = row.breakText.trim();
  if (b !== "" && !WHOLE.test(b)) return { error: T.check.minutesShape };
  return {
    pattern: { id: row.id > 0 ? row.id : null, name, startMin: start, endMin: end, breakMin: b === "" ? 0 : Number(b) },
  };
}

export function PatternTableCard({ patterns, onSaved }: { patterns: ShiftPattern[]; onSaved: () => void }) {
  // A row's fault or refusal is told beside it, and stays with it whatever other rows do; the card's
  // own line tells what adding and deleting came to.
  const drafts = useDraftRows<number, PatternRow>((id) => {
    const p = patterns.find((q) => q.id === id);
    return p === undefined ? null : T.conditions.patternHeld(p.name);
  });
  const { error, setError, run } = useCardAction(onSaved);
  const going = useRowsGoing<number>();
  const [pending, setPending] = useState<{ id: number; body: string } | null>(null);
  const rows = patterns.map(rowOf);

  const saveRow = async (row: PatternRow) => {
    const checked = checkPatternRow(row);
    if ("error" in checked) return checked.error;
    await savePattern(checked.pattern);
    await monthStore.getState().reloadPatterns();
    onSaved();
    return true as const;
  };

  const add = () =>
    run(async () => {
      await savePattern({ id: null, name: T.conditions.newPattern, startMin: 600, endMin: 1080, breakMin: 45 });
      await monthStore.getState().reloadPatterns();
    });

  // The question tells how many shifts the deletion turns into own times, as read: a count that
  // could not be read is told as the failure (pressing again asks again), never as none.
  const askDelete = async (row: PatternRow) => {
    if (!going.take(row.id)) return;
    let count: number;
    setError(null);
    try {
      count = await patternInUse(row.id);
    } catch (e) {
      going.keep(row.id);
      setError(errorText(e));
      return;
    }
    setPending({ id: row.id, body: T.check.deletePattern(row.name.trim() || T.conditions.newPattern, count) });
  };

  const remove = (id: number) => {
    setPending(null);
    void run(async () => {
      await going.deleted(id, () => deletePattern(id));
      await monthStore.getState().reloadPatterns();
    });
  };

  const cell = (row: PatternRow, key: "name" | "from" | "to" | "breakText", label: string, cls: string) => (
    <input className={`${css.input} ${cls}`} aria-label={label} {...draftField(drafts, row.id, row, key, saveRow)} />
  );

  return (
    <section className={css.card} aria-label={T.conditions.patternTitle}>
      <h3 className={css.title}>{T.conditions.patternTitle}</h3>
      <p className={css.hint}>{T.conditions.patternHint}</p>
      <table className={css.table}>
        <thead>
          <tr>
            <th>{T.conditions.colName}</th>
            <th>{T.conditions.colFrom}</th>
            <th>{T.conditions.colTo}</th>
            <th>
              {T.conditions.colBreak}（{T.conditions.minutesUnit}）
            </th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((row, i) => (
            <tr key={row.id} data-refused={drafts.told(row.id)?.refused || undefined}>
              <td>
                {cell(row, "name", `${T.conditions.colName} ${i + 1}`, "")}
                <RowMessage told={drafts.told(row.id)} />
              </td>
              <td>{cell(row, "from", `${T.conditions.colFrom} ${i + 1}`, css.short)}</td>
              <td>{cell(row, "to", `${T.conditions.colTo} ${i + 1}`, css.short)}</td>
              <td>
                {cell(row, "breakText", `${T.conditions.colBreak} ${i + 1}`, css.num)} {T.conditions.minutesUnit}
              </td>
              <td>
                <button type="button" className={css.link} onClick={() => void askDelete(drafts.shown(row.id, row))}>
                  {T.conditions.remove}
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {error !== null && <div className={css.error}>{error}</div>}
      <button type="button" className={css.add} onClick={() => void add()}>
        {"＋ " + T.conditions.patternAdd}
      </button>
      <p className={css.note}>{T.conditions.patternNote}</p>
      {pending && (
        <ModalQuestion
          body={pending.body}
          okLabel={T.confirm.delete}
          danger
          onOk={() => remove(pending.id)}
          onCancel={() => {
            going.keep(pending.id);
            setPending(null);
          }}
        />
      )}
    </section>
  );
}
