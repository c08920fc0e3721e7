import { useCallback, useEffect, useState } from "react";
import { staffingDetail } from "../../frame/commands";
import { Loaded } from "../../frame/Loaded";
import type { Role } from "../../frame/records";
import { keyOf, useLoad } from "../../frame/useLoad";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { staffStore } from "../../stores/staffStore";
import { DayStaffingDialog } from "./DayStaffingDialog";
import css from "./ShiftGrid.module.css";
import type { DayStaffing } from "./monthRecords";
import { staffingTexts as S } from "./staffingTexts";
import rows from "./StaffingRows.module.css";

interface Props {
  dayIndexes: number[];
  wholeMonth: boolean;
  showRole: boolean;
}

export interface RoleCell {
  have: string;
  need: string;
  short: boolean;
}

function span(values: number[]): string {
  if (values.length === 0) return "0";
  const min = Math.min(...values);
  const max = Math.max(...values);
  return min === max ? String(min) : min + "〜" + max;
}

// One role's cell of a day: ranges over the time slots on a timed day, sums otherwise.
export function roleCell(day: DayStaffing, roleId: number): RoleCell {
  const list = day.rows.flatMap((r) => r.roles.filter((x) => x.roleId === roleId));
  const short = list.some((x) => x.have < x.need);
  if (day.timed) return { have: span(list.map((x) => x.have)), need: span(list.map((x) => x.need)), short };
  const sum = (f: (x: { have: number; need: number }) => number) => String(list.reduce((s, x) => s + f(x), 0));
  return { have: sum((x) => x.have), need: sum((x) => x.need), short };
}

export function rolesWithNeeds(days: DayStaffing[], roles: Role[]): Role[] {
  return roles.filter((role) => days.some((d) => d.rows.some((r) => r.roles.some((x) => x.roleId === role.id && x.need > 0))));
}

export function StaffingRows({ dayIndexes, wholeMonth, showRole }: Props) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const rules = monthStore((s) => s.rules);
  const patterns = monthStore((s) => s.patterns);
  const calendar = monthStore((s) => s.calendar);
  const needByDay = monthStore((s) => s.needByDay);
  const wishes = monthStore((s) => s.wishes);
  const assignments = shiftTableStore((s) => s.assignments);
  const staff = staffStore((s) => s.staff);
  const roles = staffStore((s) => s.roles);

  // The date whose detail is open; drawn from the days as last read.
  const [open, setOpen] = useState<string | null>(null);

  // Another month waits for its own rows. An edit of this month reads them again while the rows read
  // before stay, so the footer does not blink on each cell and a detail open in it stays open.
  const changed = keyOf(rules, patterns, calendar, needByDay, wishes, assignments, staff, roles);
  const detail = useLoad(keyOf(year, month), () => staffingDetail(year, month) as Promise<DayStaffing[]>, changed);
  useEffect(() => setOpen(null), [year, month]);
  const close = useCallback(() => setOpen(null), []);

  const span = dayIndexes.length + (wholeMonth ? 0 : 1);
  const title = (
    <th className={css.footHead} scope="row">
      {S.rowTitle}
    </th>
  );
  return (
    <Loaded
      loads={[detail]}
      waiting={
        <tr>
          {title}
          <td colSpan={span} className={css.footCell} />
        </tr>
      }
      failed={(error, retry) => (
        <tr>
          {title}
          <td colSpan={span} className={rows.failed}>
            {S.failed}
            <span className={rows.failedText}>{error}</span>
            <button type="button" className={rows.retry} onClick={retry}>
              {S.retry}
            </button>
          </td>
        </tr>
      )}
    >
      {(days) => {
        const shown = days.find((d) => d.date === open);
        return (
          <>
            <tr>
              {title}
              {dayIndexes.map((i) => {
                const day = days[i];
                return (
                  <td key={i} className={`${css.footCell} ${day && day.missing > 0 ? css.short : ""}`} data-staffing={i}>
                    {day && (
                      <button
                        type="button"
                        className={day.missing > 0 ? rows.shortButton : rows.button}
                        onClick={() => setOpen(day.date)}
                      >
                        {day.missing > 0 ? S.short(day.missing) : S.detail}
                      </button>
                    )}
                  </td>
                );
              })}
              {!wholeMonth && <td className={`${css.footSum} ${rows.note}`}>{S.lastCell}</td>}
            </tr>
            {showRole &&
              rolesWithNeeds(days, roles).map((role) => (
                <tr key={role.id}>
                  <th className={css.footHead} scope="row">
                    {role.name}
                  </th>
                  {dayIndexes.map((i) => {
                    const day = days[i];
                    const c = day ? roleCell(day, role.id) : null;
                    return (
                      <td key={i} className={`${css.footCell} ${c?.short ? css.short : ""}`}>
                        {c && day && (
                          <button type="button" className={rows.roleButton} onClick={() => setOpen(day.date)}>
                            {c.have + "/" + c.need}
                          </button>
                        )}
                      </td>
                    );
                  })}
                  {!wholeMonth && <td className={`${css.footSum} ${rows.note}`}>{S.roleLastCell}</td>}
                </tr>
              ))}
            {shown && <DayStaffingDialog day={shown} onClose={close} />}
          </>
        );
      }}
    </Loaded>
  );
}
