import { T } from "../../dictionary";
import { savePattern } from "../../frame/commands";
import type { ShiftPattern } from "../../frame/records";
import { RowMessage } from "../../frame/RowMessage";
import { draftField, useDraftRows, type DraftRows } from "../../frame/useDraftRows";
import { monthStore } from "../../stores/monthStore";
import { rowOf, type PatternRow } from "../conditions/PatternTableCard";
import { checkPatternRow } from "./setupLogic";
import css from "./SetupPatternRow.module.css";

// The rows keep what is typed only while the step is shown: a row left with a fault is not saved by
// moving on, and coming back shows what is stored.
export function SetupPatternRows({ patterns, onDelete }: { patterns: ShiftPattern[]; onDelete: (p: ShiftPattern) => void }) {
  const drafts = useDraftRows<number, PatternRow>((id) => {
    const p = patterns.find((q) => q.id === id);
    return p === undefined ? null : T.conditions.patternHeld(p.name);
  });
  return patterns.map((p) => <SetupPatternRow key={p.id} pattern={p} drafts={drafts} onDelete={() => onDelete(p)} />);
}

interface Props {
  pattern: ShiftPattern;
  drafts: DraftRows<number, PatternRow>;
  onDelete: () => void;
}

// A row saves itself whenever one of its fields loses the focus; moving between steps does not save it.
function SetupPatternRow({ pattern, drafts, onDelete }: Props) {
  const saved = rowOf(pattern);
  const told = drafts.told(pattern.id);

  const save = async (draft: PatternRow) => {
    const checked = checkPatternRow(draft.from, draft.to, draft.breakText);
    if (!checked.ok) return T.check[checked.fault];
    await savePattern({
      id: pattern.id,
      name: draft.name.trim() || pattern.name,
      startMin: checked.startMin,
      endMin: checked.endMin,
      breakMin: checked.breakMin,
    });
    await monthStore.getState().reloadPatterns();
    return true as const;
  };

  const field = (key: "name" | "from" | "to" | "breakText") => draftField(drafts, pattern.id, saved, key, save);
  const label = pattern.name;

  return (
    <>
      <tr className={css.row}>
        <td>
          <input
            className={`${css.input} ${css.name}`}
            aria-label={label + " " + T.conditions.colName}
            {...field("name")}
          />
        </td>
        <td>
          <input
            className={`${css.input} ${css.time}`}
            aria-label={label + " " + T.conditions.colFrom}
            {...field("from")}
          />
        </td>
        <td>
          <input
            className={`${css.input} ${css.time}`}
            aria-label={label + " " + T.conditions.colTo}
            {...field("to")}
          />
        </td>
        <td className={css.breakCell}>
          <input
            className={`${css.input} ${css.minutes}`}
            aria-label={label + " " + T.conditions.colBreak}
            inputMode="numeric"
            {...field("breakText")}
          />
          {" " + T.conditions.minutesUnit}
        </td>
        <td className={css.actions}>
          <button type="button" className={css.delete} onClick={onDelete}>
            {T.conditions.remove}
          </button>
        </td>
      </tr>
      {told !== null && (
        <tr>
          <td colSpan={5} className={css.error}>
            <RowMessage told={told} />
          </td>
        </tr>
      )}
    </>
  );
}
