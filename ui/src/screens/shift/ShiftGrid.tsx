import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { T } from "../../dictionary";
import { errorText } from "../../frame/errorText";
import { useUnsaved } from "../../frame/unsaved";
import { Loaded } from "../../frame/Loaded";
import { dayLabel, weekdayOf } from "../../frame/time";
import { cellKey, dutyOfAssignment, type Duty } from "../../stores/cellDuty";
import { monthKey, monthStore, useMonthLoad } from "../../stores/monthStore";
import { shiftTableStore, useShiftsLoad, type ChangeTold } from "../../stores/shiftTableStore";
import { staffStore, useStaffLoad } from "../../stores/staffStore";
import { CellPopover, type PopoverTarget } from "./CellPopover";
import { cellLook, isWorking, rowSummary } from "./duty";
import css from "./ShiftGrid.module.css";
import { StaffingRows } from "./StaffingRows";

export const HIGHLIGHT_MS = 2600;
const POPOVER_RIGHT_ROOM = 250;
const POPOVER_BOTTOM_ROOM = 290;

export function popoverPlace(cell: { right: number; bottom: number }, win: { width: number; height: number }) {
  return {
    x: Math.max(8, Math.min(cell.right + 6, win.width - POPOVER_RIGHT_ROOM)),
    y: Math.max(8, Math.min(cell.bottom + 4, win.height - POPOVER_BOTTOM_ROOM)),
  };
}

export function wholeMonthCellWidth(tableWidth: number, nameWidth: number, days: number): number {
  return Math.max(30, Math.floor((tableWidth - nameWidth) / days));
}

function dayClass(weekday: number): string {
  if (weekday === 6) return css.sat;
  if (weekday === 0) return css.sun;
  return "";
}

// The month's table is drawn only from the staff, the month and its saved shifts as read: a part
// that failed to load shows the failure and reads it again, never blank cells, zero totals or
// shortages that nobody read.
export function ShiftGrid() {
  const staff = useStaffLoad();
  const month = useMonthLoad();
  const shifts = useShiftsLoad();
  return (
    <div className={css.wrap} data-screen="shift-grid">
      <Refusals />
      <Loaded loads={[staff, month, shifts]}>{() => <MonthGrid />}</Loaded>
    </div>
  );
}

// Changes refused after their popover had gone, whatever month is on screen now: each with the
// member and the day it was for, until the user closes them.
function Refusals() {
  const refusals = shiftTableStore((s) => s.refusals);
  if (refusals.length === 0) return null;
  return (
    <div className={css.refusals} role="alert" data-refusals="">
      <ul className={css.refusalList}>
        {refusals.map((r) => (
          <li key={r.id}>
            <span className={css.refusalWhere}>{r.where}</span>
            {r.told ?? T.change.notSaved}
            <span className={css.refusalReason}>{r.reason}</span>
          </li>
        ))}
      </ul>
      <button type="button" className={css.refusalClose} onClick={() => shiftTableStore.getState().dismissRefusals()} aria-label={T.confirm.close}>
        ✕
      </button>
    </div>
  );
}

// The popover open on the table: one cell, and which opening of a popover it is, so that the
// answer to a change sent from it finds it only while it is still the one open.
interface Opened extends PopoverTarget {
  opening: number;
}

function MonthGrid() {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const patterns = monthStore((s) => s.patterns);
  const wishes = monthStore((s) => s.wishes);
  const needByDay = monthStore((s) => s.needByDay);
  // The open days follow the calendar, the store's weekdays and the opening hours of the rules.
  monthStore((s) => s.calendar);
  monthStore((s) => s.store);
  monthStore((s) => s.rules);
  const staffList = staffStore((s) => s.staff);
  const roles = staffStore((s) => s.roles);
  const cells = shiftTableStore((s) => s.cells);
  const view = shiftTableStore((s) => s.view);
  const showRole = shiftTableStore((s) => s.showRole);
  const highlight = shiftTableStore((s) => s.highlight);
  const pending = shiftTableStore((s) => s.pending);

  const [target, setTarget] = useState<Opened | null>(null);
  // Why the last change sent from the open popover was refused.
  const [refusal, setRefusal] = useState<{ opening: number; reason: string } | null>(null);
  // The opening of the popover open now (null: none), kept at once as it changes, so that an answer
  // that comes before the table is drawn again finds the popover as the user left it.
  const openNow = useRef<number | null>(null);
  const openings = useRef(0);
  // The popover that was told that its change was refused, with where and why, kept at once as well:
  // until the user closes that popover or sends from it again, what it holds is not saved, and the
  // window's close (or a change of the data shown) asks first, also where the refusal came just
  // before, before it was drawn. Let go, the popover says no more of it.
  const refusedIn = useRef<{ opening: number; n: number; month: string; where: string; reason: string; cells: string[] } | null>(null);
  const refusalCount = useRef(0);
  useUnsaved(() => {
    const told = refusedIn.current;
    if (told === null || told.opening !== openNow.current) return [];
    const letGo = () => {
      if (refusedIn.current !== told) return;
      refusedIn.current = null;
      setRefusal(null);
    };
    return [{ what: told.where, refused: true, month: told.month, instance: told.n, letGo }];
  }, "month");
  const [flash, setFlash] = useState<string | null>(null);
  const [wholeWidth, setWholeWidth] = useState<number | null>(null);
  const scrollRef = useRef<HTMLDivElement>(null);

  const month0 = monthStore.getState();
  const days = month0.days();
  const dayIndexes = useMemo(() => Array.from({ length: days }, (_, i) => i), [days]);
  const open = dayIndexes.map((i) => month0.isOpen(i));
  const weekdays = dayIndexes.map((i) => weekdayOf(year, month, i + 1));
  const dates = dayIndexes.map((i) => month0.dateOf(i));
  const rows = staffList.filter((s) => s.status === "active");
  const duties: (Duty | null)[][] = rows.map((s) => dates.map((d) => dutyOfAssignment(cells.get(cellKey(s.id, d)))));
  const working = dayIndexes.map((i) => duties.filter((r) => isWorking(r[i])).length);
  const whole = view === "whole-month";
  const wishAt = useMemo(() => new Map(wishes.map((w) => [cellKey(w.staffId, w.date), w])), [wishes]);

  // The style sheet follows the view and the role display.
  useEffect(() => {
    document.documentElement.dataset.view = view;
    document.documentElement.dataset.role = showRole ? "on" : "off";
  }, [view, showRole]);

  const show = (next: PopoverTarget | null) => {
    const opened = next === null ? null : { ...next, opening: ++openings.current };
    openNow.current = opened?.opening ?? null;
    setTarget(opened);
  };

  // A popover left without its ✕ (Escape, a press elsewhere, a scroll, another month or tab) while it
  // tells a refusal: the refusal goes above the table, where it stays until the user closes it, so
  // that what goes on (a switch of the store pressed in the same move) does not take it away unread.
  const leaveRefusal = () => {
    const told = refusedIn.current;
    refusedIn.current = null;
    if (told !== null && told.opening === openNow.current) {
      shiftTableStore.getState().tellRefused({ month: told.month, where: told.where, reason: told.reason, cells: told.cells });
    }
  };
  const closeAway = () => {
    leaveRefusal();
    show(null);
  };

  useEffect(closeAway, [year, month]);
  // Gone with the table (another tab, another month on its way): an answer comes to no popover.
  useEffect(
    () => () => {
      leaveRefusal();
      openNow.current = null;
    },
    [],
  );

  useLayoutEffect(() => {
    const box = scrollRef.current;
    if (!whole || !box) {
      setWholeWidth(null);
      return;
    }
    const measure = () => {
      const raw = getComputedStyle(box).getPropertyValue("--name-w").trim();
      const nameWidth = raw === "" ? 130 : parseFloat(raw) || 130;
      setWholeWidth(wholeMonthCellWidth(box.clientWidth, nameWidth, days));
    };
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(box);
    return () => observer?.disconnect();
  }, [whole, days]);

  useEffect(() => {
    if (!highlight) return;
    const key = highlight.staffId + "#" + highlight.dayIndex;
    const cell = scrollRef.current?.querySelector<HTMLElement>(`[data-cell="${key}"]`);
    cell?.scrollIntoView?.({ block: "center", inline: "center", behavior: "smooth" });
    setFlash(key);
    const timer = setTimeout(() => {
      setFlash(null);
      shiftTableStore.getState().setHighlight(null);
    }, HIGHLIGHT_MS);
    return () => clearTimeout(timer);
  }, [highlight]);

  // A change is written while its popover says that it is on its way, and nothing waits for it: a
  // click on another cell, Escape or a click outside goes on at once. Stored, the popover it was sent
  // from closes if it is still open, before the concerns are read again; refused, that popover keeps
  // what was chosen or typed and says that nothing was saved and why, so that it can be sent again
  // as it is. Refused after that popover has gone, the refusal is told above the table with the
  // member and the day, whatever month is on screen by then.
  const write = (from: Opened, cells: string[], run: (told: ChangeTold) => Promise<void>) => {
    const where = T.change.cellOf(from.staffName, year, dayLabel(year, month, from.dayIndex));
    const key = monthKey(year, month);
    setRefusal(null);
    refusedIn.current = null;
    const stored = () => {
      if (openNow.current === from.opening) show(null);
    };
    const refused = (e: unknown) => {
      const reason = errorText(e);
      if (openNow.current === from.opening) {
        refusedIn.current = { opening: from.opening, n: ++refusalCount.current, month: key, where, reason, cells };
        setRefusal({ opening: from.opening, reason });
      } else shiftTableStore.getState().tellRefused({ month: key, where, reason, cells });
    };
    // Told through `refused`, already.
    run({ stored, refused }).catch(() => undefined);
  };

  const onPick = (duty: Duty, overMustRest: boolean) => {
    if (!target) return;
    const date = dates[target.dayIndex];
    const staffId = target.staffId;
    write(target, [cellKey(staffId, date)], (told) =>
      shiftTableStore.getState().changeDuty(year, month, staffId, date, duty, overMustRest, told),
    );
  };

  const onReplace = (fromStaff: number, toStaff: number, duty: Duty) => {
    if (!target) return;
    const date = dates[target.dayIndex];
    write(target, [cellKey(fromStaff, date), cellKey(toStaff, date)], (told) =>
      shiftTableStore.getState().changeMany(
        year,
        month,
        [
          { staffId: fromStaff, date, duty: { kind: "rest" } },
          { staffId: toStaff, date, duty },
        ],
        told,
      ),
    );
  };

  const roleNames = (ids: number[]) =>
    ids
      .map((id) => roles.find((r) => r.id === id)?.name)
      .filter((n): n is string => n !== undefined)
      .join("・");

  const tableStyle = wholeWidth !== null ? ({ "--cell-w": wholeWidth + "px" } as React.CSSProperties) : undefined;
  const needTotal = dayIndexes.reduce((sum, i) => sum + (open[i] ? (needByDay[i] ?? 0) : 0), 0);
  const workingTotal = dayIndexes.reduce((sum, i) => sum + (open[i] ? working[i] : 0), 0);

  return (
    <>
      <div className={css.scroll} ref={scrollRef} onScroll={() => target && closeAway()}>
        <table className={css.table} style={tableStyle} data-view={view}>
          <thead>
            <tr>
              <th className={css.nameHead}>
                {T.table.name}
                <span className={css.count}>{"（" + T.table.people(rows.length) + "）"}</span>
              </th>
              {dayIndexes.map((i) => (
                <th key={i} className={`${css.dayHead} ${dayClass(weekdays[i])}`}>
                  <span className={css.dayNumber}>{i + 1}</span>
                  <span className={css.weekday}>{T.format.weekdays[weekdays[i]]}</span>
                </th>
              ))}
              {!whole && <th className={css.sumHead}>{T.table.month}</th>}
            </tr>
          </thead>
          <tbody>
            {rows.map((s, r) => {
              const summary = rowSummary(duties[r], patterns);
              return (
                <tr key={s.id}>
                  <th className={css.nameCell} scope="row">
                    <span className={css.person}>{T.format.person(s.name)}</span>
                    {showRole && (s.roleIds ?? []).length > 0 && <span className={css.roles}>{roleNames(s.roleIds)}</span>}
                  </th>
                  {dayIndexes.map((i) => {
                    const duty = duties[r][i];
                    const look = cellLook(open[i], duty, wishAt.get(cellKey(s.id, dates[i])), patterns);
                    const key = s.id + "#" + i;
                    const selected = target?.staffId === s.id && target.dayIndex === i;
                    const saving = pending.includes(cellKey(s.id, dates[i]));
                    return (
                      <td
                        key={i}
                        data-cell={key}
                        data-look={look.style}
                        title={look.tip || undefined}
                        aria-busy={saving || undefined}
                        className={[
                          css.cell,
                          css[look.style],
                          selected ? css.selected : "",
                          flash === key ? css.flash : "",
                          saving ? css.saving : "",
                          open[i] ? css.clickable : "",
                        ].join(" ")}
                        onClick={(e) => {
                          if (!open[i]) return;
                          const rect = e.currentTarget.getBoundingClientRect();
                          const place = popoverPlace(rect, { width: window.innerWidth, height: window.innerHeight });
                          show({ staffId: s.id, staffName: s.name, dayIndex: i, duty, ...place });
                        }}
                      >
                        {look.text}
                      </td>
                    );
                  })}
                  {!whole && (
                    <td className={css.sumCell}>
                      <div>{T.table.days(summary.days) + " " + T.table.hours(summary.hours)}</div>
                      {summary.longestRun >= 7 ? (
                        <div className={css.runWarn}>{"⚠ " + T.table.runWarn(summary.longestRun)}</div>
                      ) : (
                        <div className={css.run}>{T.table.runMax(summary.longestRun)}</div>
                      )}
                    </td>
                  )}
                </tr>
              );
            })}
          </tbody>
          <tfoot>
            <tr className={css.footRow}>
              <th className={css.footHead} scope="row">
                {T.table.working}
              </th>
              {dayIndexes.map((i) => (
                <td
                  key={i}
                  data-foot="working"
                  className={`${css.footCell} ${open[i] && working[i] < (needByDay[i] ?? 0) ? css.short : ""}`}
                >
                  {open[i] ? working[i] : T.cell.closed}
                </td>
              ))}
              {!whole && <td className={css.footSum}>{T.table.people(workingTotal)}</td>}
            </tr>
            <tr className={css.footRow}>
              <th className={css.footHead} scope="row">
                {T.table.needed}
              </th>
              {dayIndexes.map((i) => (
                <td key={i} data-foot="needed" className={css.footCell}>
                  {open[i] ? (needByDay[i] ?? 0) : T.cell.closed}
                </td>
              ))}
              {!whole && <td className={css.footSum}>{T.table.people(needTotal)}</td>}
            </tr>
            <StaffingRows dayIndexes={dayIndexes} wholeMonth={whole} showRole={showRole} />
          </tfoot>
        </table>
      </div>
      {target && (
        <CellPopover
          key={target.opening}
          // The cell as it is now: a change of it that was on its way may have landed meanwhile.
          target={{ ...target, duty: dutyOfAssignment(cells.get(cellKey(target.staffId, dates[target.dayIndex]))) }}
          onPick={onPick}
          onReplace={onReplace}
          onClose={() => show(null)}
          onAway={closeAway}
          saving={pending.includes(cellKey(target.staffId, dates[target.dayIndex]))}
          refusal={refusal?.opening === target.opening ? refusal.reason : null}
        />
      )}
    </>
  );
}
