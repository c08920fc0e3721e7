import { T } from "../../dictionary";
import type { NeedCell, Role, ShiftPattern } from "../../frame/records";
import css from "./Card.module.css";
import { clampNeed, countOf, gridRoles } from "./needCells";

// Drawn only from cells as read: a grid whose cells are on their way or failed is not shown at all.
export function NeedGrid({
  roles,
  patterns,
  cells,
  onEdit,
}: {
  roles: Role[];
  patterns: ShiftPattern[];
  cells: NeedCell[];
  onEdit: (roleId: number, patternId: number, count: number) => void;
}) {
  return (
    <table className={css.table} style={{ width: "auto" }}>
      <thead>
        <tr>
          <th>{T.staff.col.roles}</th>
          {patterns.map((p) => (
            <th key={p.id}>{p.name}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {gridRoles(roles, cells).map((r) => (
          <tr key={r.id} className={r.active ? undefined : css.dim}>
            <td>{r.name}</td>
            {patterns.map((p) => (
              <td key={p.id}>
                <input
                  className={`${css.input} ${css.num}`}
                  type="number"
                  min={0}
                  max={99}
                  aria-label={`${r.name} ${p.name}`}
                  value={countOf(cells, r.id, p.id) ?? 0}
                  onChange={(e) => onEdit(r.id, p.id, clampNeed(e.target.value))}
                />{" "}
                {T.conditions.peopleUnit}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
