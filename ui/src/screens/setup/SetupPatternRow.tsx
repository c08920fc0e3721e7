import { useEffect, useState } from "react";
import { T } from "../../dictionary";
import { savePattern } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import type { ShiftPattern } from "../../frame/records";
import { minutesText } from "../../frame/time";
import { monthStore } from "../../stores/monthStore";
import { checkPatternRow } from "./setupLogic";
import css from "./SetupPatternRow.module.css";

// A row saves itself whenever one of its fields loses the focus; moving between steps does not save it.
export function SetupPatternRow({ pattern, onDelete }: { pattern: ShiftPattern; onDelete: () => void }) {
  const [name, setName] = useState(pattern.name);
  const [start, setStart] = useState(minutesText(pattern.startMin));
  const [end, setEnd] = useState(minutesText(pattern.endMin));
  const [brk, setBrk] = useState(String(pattern.breakMin));
  const [error, setError] = useState("");

  useEffect(() => {
    setName(pattern.name);
    setStart(minutesText(pattern.startMin));
    setEnd(minutesText(pattern.endMin));
    setBrk(String(pattern.breakMin));
  }, [pattern]);

  const save = async () => {
    const row = checkPatternRow(start, end, brk);
    if (!row.ok) return setError(T.check[row.fault]);
    setError("");
    try {
      await savePattern({
        id: pattern.id,
        name: name.trim() || pattern.name,
        startMin: row.startMin,
        endMin: row.endMin,
        breakMin: row.breakMin,
      });
      await monthStore.getState().reloadPatterns();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const blur = () => void save();
  const label = pattern.name;

  return (
    <>
      <tr className={css.row}>
        <td>
          <input
            className={`${css.input} ${css.name}`}
            aria-label={label + " " + T.conditions.colName}
            value={name}
            onChange={(e) => setName(e.target.value)}
            onBlur={blur}
          />
        </td>
        <td>
          <input
            className={`${css.input} ${css.time}`}
            aria-label={label + " " + T.conditions.colFrom}
            value={start}
            onChange={(e) => setStart(e.target.value)}
            onBlur={blur}
          />
        </td>
        <td>
          <input
            className={`${css.input} ${css.time}`}
            aria-label={label + " " + T.conditions.colTo}
            value={end}
            onChange={(e) => setEnd(e.target.value)}
            onBlur={blur}
          />
        </td>
        <td className={css.breakCell}>
          <input
            className={`${css.input} ${css.minutes}`}
            aria-label={label + " " + T.conditions.colBreak}
            inputMode="numeric"
            value={brk}
            onChange={(e) => setBrk(e.target.value)}
            onBlur={blur}
          />
          {" " + T.conditions.minutesUnit}
        </td>
        <td className={css.actions}>
          <button type="button" className={css.delete} onClick={onDelete}>
            {T.conditions.remove}
          </button>
        </td>
      </tr>
      {error !== "" && (
        <tr>
          <td colSpan={5} className={css.error} role="alert">
            {error}
          </td>
        </tr>
      )}
    </>
  );
}
