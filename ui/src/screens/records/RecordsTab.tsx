import { useEffect, useState } from "react";
import { T } from "../../dictionary";
import { Loaded } from "../../frame/Loaded";
import { LoadFailed } from "../../frame/LoadFailed";
import type { Staff, WorkDayRow } from "../../frame/records";
import { dateText, weekdayOf } from "../../frame/time";
import { monthStore, useMonthLoad } from "../../stores/monthStore";
import { recordsStore, useRecordsLoad, type Basis } from "../../stores/recordsStore";
import { staffStore, useStaffLoad } from "../../stores/staffStore";
import { ActualWorkEditor } from "./ActualWorkEditor";
import type { EditTarget } from "./actualForm";
import { CostPanel } from "./CostPanel";
import { groupLegalFindings } from "./legalFindings";
import { LegalReportPanel } from "./LegalReportPanel";
import { PinDialog } from "./PinDialog";
import css from "./RecordsTab.module.css";

export const TOAST_MS = 1800;

type Open = "none" | "legal" | "pin" | "cost";

function rowsByPersonAndDate(rows: WorkDayRow[] | undefined): Map<string, WorkDayRow> {
  const map = new Map<string, WorkDayRow>();
  for (const r of rows ?? []) {
    const key = r.staffId + "/" + r.date;
    if (!map.has(key)) map.set(key, r);
  }
  return map;
}

function weekdayClass(weekday: number): string {
  if (weekday === 6) return css.sat;
  if (weekday === 0) return css.sun;
  return "";
}

export function RecordsTab() {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const basis = recordsStore((s) => s.basis);
  const staff = staffStore((s) => s.staff);
  const staffLoad = useStaffLoad();

  useEffect(() => {
    void recordsStore.getState().load(year, month);
  }, [year, month, basis]);

  return (
    <Loaded
      loads={[staffLoad]}
      failed={(error, retry, cause) => (
        <div data-screen="records" className={css.tab}>
          <LoadFailed error={error} cause={cause} onRetry={retry} />
        </div>
      )}
    >
      {() => {
        const people = staff.filter((s) => s.status === "active");
        if (people.length === 0) {
          return (
            <div data-screen="records" className={css.empty}>
              {T.staff.emptyTitle}
            </div>
          );
        }
        return <RecordsMonth people={people} />;
      }}
    </Loaded>
  );
}

// The month's worked time is drawn only from the month and the reports as read: a failed read
// shows the failure and reads again, never a month of rest days and no corrected day.
function RecordsMonth({ people }: { people: Staff[] }) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  // Read so that a change of the calendar, the opening days or the lock re-renders the table.
  monthStore((s) => s.calendar);
  monthStore((s) => s.rules);
  const store = monthStore((s) => s.store);
  const basis = recordsStore((s) => s.basis);
  const report = recordsStore((s) => s.report);
  const planReport = recordsStore((s) => s.planReport);
  const legal = recordsStore((s) => s.legal);
  const actuals = recordsStore((s) => s.actuals);
  const unlockedUntil = recordsStore((s) => s.unlockedUntil);
  const monthLoad = useMonthLoad();
  const recordsLoad = useRecordsLoad();
  const loads = [monthLoad, recordsLoad] as const;

  const [open, setOpen] = useState<Open>("none");
  const [target, setTarget] = useState<EditTarget | null>(null);
  const [toast, setToast] = useState(false);

  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(false), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const locked = store?.costLocked === true && !(Date.now() < unlockedUntil);

  // An open cost panel closes by itself when the unlock runs out.
  useEffect(() => {
    if (open === "cost" && locked) setOpen("none");
  }, [open, locked]);

  const month0 = monthStore.getState();
  const dayCount = month0.days();
  const days = Array.from({ length: dayCount }, (_, i) => i);
  const rows = rowsByPersonAndDate(report?.records);
  const planRows = rowsByPersonAndDate(planReport?.records);
  const findingLines = legal ? groupLegalFindings(legal.findings).length : 0;
  const actualOf = (staffId: number, date: string) => actuals.find((a) => a.staffId === staffId && a.date === date);

  const openCell = (person: Staff, dayIndex: number) => {
    const date = dateText(year, month, dayIndex + 1);
    const weekday = weekdayOf(year, month, dayIndex + 1);
    setTarget({
      staffId: person.id,
      staffName: person.name,
      date,
      dateLabel: T.format.date(month, dayIndex + 1, T.format.weekdays[weekday]),
      plan: planRows.get(person.id + "/" + date) ?? null,
      actual: actualOf(person.id, date),
    });
  };

  const setBasis = (b: Basis) => recordsStore.getState().setBasis(b);

  return (
    <div data-screen="records" className={css.tab}>
      <div className={css.bar}>
        <button type="button" className={css.monthButton} onClick={() => void monthStore.getState().goPrevMonth()}>
          {"◀ " + T.toolbar.prevMonth}
        </button>
        <span className={css.monthLabel}>{T.format.yearMonth(year, month)}</span>
        <button type="button" className={css.monthButton} onClick={() => void monthStore.getState().goNextMonth()}>
          {T.toolbar.nextMonth + " ▶"}
        </button>
        <span className={css.basisLabel}>{T.records.basisLabel}</span>
        <span className={css.joined} role="group" aria-label={T.records.basisLabel}>
          <button
            type="button"
            aria-pressed={basis === "plan"}
            className={basis === "plan" ? css.basisOn : css.basisOff}
            onClick={() => setBasis("plan")}
          >
            {T.records.basisPlan}
          </button>
          <button
            type="button"
            aria-pressed={basis === "actual"}
            className={basis === "actual" ? css.basisOn : css.basisOff}
            onClick={() => setBasis("actual")}
          >
            {T.records.basisActual}
          </button>
        </span>
        <span className={css.hint}>{T.records.hint}</span>
        {/* The counts and what opens the reports come from the reports as read; the table tells a failure. */}
        <Loaded loads={loads} failed={() => null} waiting={null}>
          {() => (
            <span className={css.right}>
              <span className={css.changed}>{T.records.changedCount(report?.cost.actualDays ?? 0)}</span>
              <button type="button" className={findingLines > 0 ? css.legalAlert : css.legalButton} onClick={() => setOpen("legal")}>
                {findingLines > 0 ? "⚠ " + T.records.legalOpen + " " + findingLines : T.records.legalOpen}
              </button>
              <button type="button" className={css.costButton} onClick={() => setOpen(locked ? "pin" : "cost")}>
                {(locked ? "🔒 " : "") + T.records.costOpen}
              </button>
              {open === "legal" && <LegalReportPanel onClose={() => setOpen("none")} />}
              {open === "pin" && <PinDialog onOk={() => setOpen("cost")} onClose={() => setOpen("none")} />}
              {open === "cost" && <CostPanel onClose={() => setOpen("none")} />}
            </span>
          )}
        </Loaded>
      </div>

      <Loaded loads={loads}>
        {() => (
          <div className={css.scroll}>
            <table className={css.table}>
              <thead>
                <tr>
                  <th className={css.corner}>{T.records.colName}</th>
                  {days.map((i) => {
                    const weekday = weekdayOf(year, month, i + 1);
                    return (
                      <th key={i} className={`${css.dayHead} ${weekdayClass(weekday)}`}>
                        <span className={css.dayNum}>{i + 1}</span>
                        <span className={css.dayWeek}>{T.format.weekdays[weekday]}</span>
                      </th>
                    );
                  })}
                  <th className={css.sumHead}>{T.records.colWork}</th>
                </tr>
              </thead>
              <tbody>
                {people.map((person) => {
                  const own = (report?.records ?? []).filter((r) => r.staffId === person.id);
                  const work = own.reduce((sum, r) => sum + r.workMin, 0);
                  const night = own.reduce((sum, r) => sum + r.nightMin, 0);
                  return (
                    <tr key={person.id}>
                      <th className={css.name} scope="row">
                        {T.format.person(person.name)}
                      </th>
                      {days.map((i) => {
                        const date = dateText(year, month, i + 1);
                        if (!month0.isOpen(i)) {
                          return (
                            <td key={i} className={css.closed} data-date={date}>
                              {T.cell.closed}
                            </td>
                          );
                        }
                        const row = rows.get(person.id + "/" + date);
                        const edited = actualOf(person.id, date);
                        return (
                          <td
                            key={i}
                            data-date={date}
                            className={`${row ? css.worked : css.rest} ${css.clickable}`}
                            title={edited && edited.note !== "" ? edited.note : undefined}
                            onClick={() => openCell(person, i)}
                          >
                            {row ? T.records.hours(row.workMin) : T.records.rest}
                            {edited && <span className={css.editedMark} aria-label={T.records.edited} />}
                          </td>
                        );
                      })}
                      <td className={css.sum}>
                        <div>{T.cost.daysUnit(own.length) + "　" + T.format.hours(work)}</div>
                        <div className={css.sumNight}>{T.records.colNight + " " + T.format.hours(night)}</div>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </Loaded>

      {target && (
        <ActualWorkEditor
          target={target}
          onSave={async (a) => {
            await recordsStore.getState().saveActual(year, month, a);
            setTarget(null);
            setToast(true);
          }}
          onReset={async () => {
            await recordsStore.getState().resetActual(year, month, target.staffId, target.date);
            setTarget(null);
            setToast(true);
          }}
          onClose={() => setTarget(null)}
        />
      )}
      {toast && (
        <div className={css.toast} role="status">
          {T.staffForm.saved}
        </div>
      )}
    </div>
  );
}
