import { T } from "../../dictionary";
import type { Load } from "../../frame/load";
import { daysInMonth } from "../../frame/time";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import css from "./ShiftToolbar.module.css";

export interface ShiftToolbarProps {
  // The number shown on the concerns button, as read: concerns that could not be read are told so
  // on the button, which opens the panel that tells the failure with a retry.
  concerns: Load<number>;
  onOpenWishes: () => void;
  onMakeShift: () => void;
  onCarry: () => void;
  onOpenConcerns: () => void;
  onUndo: () => void;
  canUndo: boolean;
  // The month's earlier copies.
  onOpenBackups: () => void;
  onSavePrint: () => void;
}

export function ShiftToolbar(props: ShiftToolbarProps) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const view = shiftTableStore((s) => s.view);
  const showRole = shiftTableStore((s) => s.showRole);
  const making = shiftTableStore((s) => s.making);

  return (
    <div className={css.bar} data-screen="shift-toolbar">
      <div className={css.nav}>
        <button type="button" className={`${css.navButton} ${css.prev}`} disabled={making} onClick={() => void monthStore.getState().goPrevMonth()}>
          {"◀ " + T.toolbar.prevMonth}
        </button>
        <span className={css.month}>{T.format.yearMonth(year, month)}</span>
        <button type="button" className={`${css.navButton} ${css.next}`} disabled={making} onClick={() => void monthStore.getState().goNextMonth()}>
          {T.toolbar.nextMonth + " ▶"}
        </button>
        <span className={css.range}>{T.toolbar.dayRange(1, daysInMonth(year, month))}</span>
      </div>
      <div className={css.checks}>
      <label className={css.check}>
        <input
          type="checkbox"
          checked={view === "whole-month"}
          onChange={(e) => shiftTableStore.getState().setView(e.target.checked ? "whole-month" : "normal")}
        />
        {T.toolbar.wholeMonth}
      </label>
      <label className={css.check}>
        <input type="checkbox" checked={showRole} onChange={() => shiftTableStore.getState().toggleRole()} />
        {T.toolbar.showRole}
      </label>
      </div>
      <div className={css.spacer} />
      {props.canUndo ? (
        <button type="button" className={css.plain} onClick={props.onUndo}>
          {"↩ " + T.toolbar.undo}
        </button>
      ) : (
        <button type="button" className={css.plain} onClick={props.onOpenBackups}>
          {"↩ " + T.toolbar.beforeMake}
        </button>
      )}
      <button type="button" className={css.plain} onClick={props.onCarry}>
        {T.toolbar.carry}
      </button>
      <button type="button" className={css.plain} onClick={props.onOpenWishes}>
        {T.toolbar.wishes}
      </button>
      <span className={css.separator} />
      <button type="button" className={css.primary} onClick={props.onMakeShift}>
        {T.toolbar.make}
      </button>
      {props.concerns.kind === "failed" && (
        <button type="button" className={css.concerns} title={props.concerns.error} onClick={props.onOpenConcerns}>
          <span className={css.dot} aria-hidden="true" />
          {"⚠ " + T.toolbar.concernsUnread}
        </button>
      )}
      {props.concerns.kind === "loaded" && props.concerns.data > 0 && (
        <button type="button" className={css.concerns} onClick={props.onOpenConcerns}>
          <span className={css.dot} aria-hidden="true" />
          {"⚠ " + T.toolbar.concerns + " " + props.concerns.data}
        </button>
      )}
      <button type="button" className={css.plain} onClick={props.onSavePrint}>
        {T.toolbar.savePrint}
      </button>
    </div>
  );
}
