import { useId } from "react";
import { createPortal } from "react-dom";
import { T } from "../../dictionary";
import type { Assignment, SchedulingRules, ShiftPattern } from "../../frame/records";
import { dateWithWeekday, defaultBreakStart, minutesText } from "../../frame/time";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { staffStore } from "../../stores/staffStore";
import css from "./DayStaffingDialog.module.css";
import type { DayStaffing } from "./monthRecords";
import { staffingTexts as S } from "./staffingTexts";
import { AnswerButton, ModalFrame } from "../../frame/ModalFrame";

export interface BreakLine {
  staffId: number;
  from: number;
  to: number;
}

// The break of each working shift of the date, placed as the staffing table places it.
export function breakLines(date: string, list: Assignment[], patterns: ShiftPattern[], rules: SchedulingRules | null): BreakLine[] {
  const out: BreakLine[] = [];
  for (const a of list) {
    if (a.date !== date || a.kind === "rest") continue;
    let from: number | null = a.fromMin;
    let to: number | null = a.toMin;
    let breakMin = a.breakMin ?? 0;
    let fixed: number | null = null;
    if (a.kind === "pattern") {
      const p = patterns.find((q) => q.id === a.patternId);
      if (!p) continue;
      from = p.startMin;
      to = p.endMin;
      breakMin = p.breakMin;
      const rule = rules?.patternRules?.find((r) => r.patternId === p.id);
      fixed = typeof rule?.breakStartMin === "number" ? rule.breakStartMin : null;
    }
    if (from === null || to === null || breakMin <= 0) continue;
    const start = fixed ?? defaultBreakStart(from, to, breakMin);
    out.push({ staffId: a.staffId, from: start, to: start + breakMin });
  }
  return out;
}

export function DayStaffingDialog({ day, onClose }: { day: DayStaffing; onClose: () => void }) {
  const patterns = monthStore((s) => s.patterns);
  const rules = monthStore((s) => s.rules);
  const staff = staffStore((s) => s.staff);
  const roles = staffStore((s) => s.roles);
  const assignments = shiftTableStore((s) => s.assignments);
  const titleId = useId();

  const staffName = (id: number) => staff.find((s) => s.id === id)?.name ?? S.unknownStaff;
  const breaks = day.timed ? breakLines(day.date, assignments, patterns, rules) : [];

  // Drawn from inside the month table, where a dialog may not stand.
  return createPortal(
    <ModalFrame labelledBy={titleId} onEscape={onClose} onPressBeside={onClose} focusBack mark={{ "data-screen": "day-staffing" }}>
      <div className={css.panel}>
        <div className={css.head}>
          <span id={titleId}>{S.dialogTitle(dateWithWeekday(day.date))}</span>
          <AnswerButton className={css.closeTop} wayBack onClick={onClose}>
            {S.close}
          </AnswerButton>
        </div>
        <div className={css.body}>
          {day.profileName && (
            <div className={css.meta}>
              {S.profile}
              {day.profileName}
            </div>
          )}
          {day.openingHours !== null && (
            <div className={css.meta}>
              {S.hours}
              {day.openingHours.length === 0
                ? S.closedUsually
                : day.openingHours.map((h) => T.format.time(minutesText(h.startMin), minutesText(h.endMin))).join(" ／ ")}
            </div>
          )}
          <div className={css.hint}>{day.timed ? S.hintTimed : S.hintPattern}</div>
          {day.rows.length === 0 ? (
            <div className={css.empty}>{S.noNeeds}</div>
          ) : (
            <table className={css.table}>
              <thead>
                <tr>
                  <th>{S.colTime}</th>
                  <th>{S.colHave}</th>
                  <th>{S.colRoles}</th>
                </tr>
              </thead>
              <tbody>
                {day.rows.map((r, i) => (
                  <tr key={i} className={r.missing > 0 ? css.short : ""}>
                    <td>
                      <div>{T.format.time(minutesText(r.startMin), minutesText(r.endMin))}</div>
                      {r.patternId !== null && <div className={css.sub}>{patterns.find((p) => p.id === r.patternId)?.name ?? ""}</div>}
                    </td>
                    <td>
                      <b>
                        {r.have}／{r.need}
                        {S.people}
                      </b>
                      {r.missing > 0 && <div className={css.more}>{S.more(r.missing)}</div>}
                    </td>
                    <td>
                      {r.roles.length === 0 ? (
                        <span className={css.sub}>{S.noRoleRows}</span>
                      ) : (
                        r.roles.map((x) => (
                          <div key={x.roleId} className={x.have < x.need ? css.roleShort : ""}>
                            {(roles.find((q) => q.id === x.roleId)?.name ?? "") + " " + x.have + "／" + x.need + S.people}
                            {x.staffIds.length > 0 && <span className={css.names}>{x.staffIds.map(staffName).join("、")}</span>}
                          </div>
                        ))
                      )}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {day.timed && (
            <details className={css.breaks}>
              <summary>{S.breaks}</summary>
              {breaks.map((b, i) => (
                <div key={i}>{staffName(b.staffId) + "：" + minutesText(b.from) + "〜" + minutesText(b.to)}</div>
              ))}
            </details>
          )}
          <div className={css.hint}>{S.closing}</div>
        </div>
      </div>
    </ModalFrame>,
    document.body,
  );
}
