import { Fragment, useState } from "react";
import { T } from "../../../dictionary";
import { CT } from "../../../dictionary/company";
import { companyCommand } from "../../../frame/commands";
import { dataOf } from "../../../frame/load";
import { Loaded } from "../../../frame/Loaded";
import { keyOf, useLoad } from "../../../frame/useLoad";
import { clockText, dateText, daysInMonth, durationText, weekdayOf } from "../../../frame/time";
import { groupFindings } from "../../../stores/findingGroups";
import { monthStore } from "../../../stores/monthStore";
import { findingText } from "../../shift/findings";
import { ActualDayEditor } from "./ActualDayEditor";
import board from "../Board.module.css";
import frame from "../CompanyScreen.module.css";
import { companyStore } from "../companyStore";
import { CostReport } from "./CostReport";
import css from "./Records.module.css";
import { blocksAt, personTotals, recordPeople, relatesTo } from "./recordsLogic";
import tab from "../Tab.module.css";
import type { CompanyWorkReport, Person, WorkDay } from "../types";
import { storeName } from "../viewLogic";

const R = CT.records;

interface Editing {
  person: Person;
  date: string;
}

export function CompanyRecordsTab() {
  const view = companyStore((s) => s.view)!;
  const busy = companyStore((s) => s.busy);
  const revision = companyStore((s) => s.revision);
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [basis, setBasis] = useState<"actual" | "plan">("actual");
  const [layout, setLayout] = useState<"people" | "stores">("people");
  const [filter, setFilter] = useState("");
  const [editing, setEditing] = useState<Editing | null>(null);
  const [costOpen, setCostOpen] = useState(false);

  // The report of this month and basis as read; one that failed is told with a retry. A change of
  // the company's data reads it again with the report read before (and an editor open on it) kept.
  const reportLoad = useLoad(
    keyOf(year, month, basis),
    () => companyCommand("work_report", year, month, { basis }) as Promise<CompanyWorkReport>,
    revision,
  );

  const report = dataOf(reportLoad.load);
  const anyLocked = view.stores.some((s) => s.store.costLocked);


  return (
    <div className={board.board}>
      <div className={board.head}>
        <div className={board.titles}>
          <h2 className={frame.heading}>{R.heading}</h2>
          <p className={frame.lead}>{R.lead}</p>
        </div>
        <button type="button" className={frame.primary} disabled={busy || !report} onClick={() => setCostOpen(true)}>
          {(anyLocked ? R.lockMark : "") + R.costButton}
        </button>
      </div>
      <section className={frame.card}>
        <div className={frame.row}>
          <span className={frame.cardTitle}>{R.basisLabel}</span>
          <span className={css.tabs}>
            <button type="button" className={css.seg} aria-pressed={basis === "plan"} onClick={() => setBasis("plan")}>
              {R.plan}
            </button>
            <button type="button" className={css.seg} aria-pressed={basis === "actual"} onClick={() => setBasis("actual")}>
              {R.actual}
            </button>
          </span>
          <span className={css.tabs}>
            <button type="button" className={css.seg} aria-pressed={layout === "stores"} onClick={() => setLayout("stores")}>
              {R.byStore}
            </button>
            <button type="button" className={css.seg} aria-pressed={layout === "people"} onClick={() => setLayout("people")}>
              {R.byPerson}
            </button>
          </span>
          <label className={frame.row}>
            {R.nameLabel}
            <input className={frame.select} aria-label={R.nameField} value={filter} onChange={(e) => setFilter(e.target.value)} />
          </label>
        </div>
        <p className={frame.hint}>
          {(basis === "actual" ? R.hintActual : R.hintPlan) + R.recordedCount(report ? String(report.actualDays) : R.noCount)}
        </p>
      </section>
      <Loaded
        loads={[reportLoad]}
        waiting={<p className={frame.hint}>{R.loading}</p>}
      >
        {(read) => (
          <WorkReportView
            report={read}
            basis={basis}
            layout={layout}
            filter={filter}
            editing={editing}
            onEdit={setEditing}
          />
        )}
      </Loaded>
      {costOpen && <CostReport basis={basis} onClose={() => setCostOpen(false)} />}
    </div>
  );
}

interface ReportProps {
  report: CompanyWorkReport;
  basis: "actual" | "plan";
  layout: "people" | "stores";
  filter: string;
  editing: Editing | null;
  onEdit: (editing: Editing | null) => void;
}

// The month's work as read: the grid of days, its totals and the labour-law figures.
function WorkReportView({ report, basis, layout, filter, editing, onEdit }: ReportProps) {
  const view = companyStore((s) => s.view)!;
  const busy = companyStore((s) => s.busy);
  const selected = companyStore((s) => s.selected);
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const days = Array.from({ length: daysInMonth(year, month) }, (_, i) => i + 1);
  const dates = days.map((d) => dateText(year, month, d));
  const people = recordPeople(view, report, filter);
  const selectedStores = view.stores.filter((s) => selected.includes(s.id));
  const daysOf = (personId: number) => report.days.filter((d) => d.personId === personId);
  const dayOf = (personId: number, date: string) => report.days.find((d) => d.personId === personId && d.date === date);

  const cell = (person: Person, date: string, storeId: number | null) => {
    const day: WorkDay | undefined = dayOf(person.staff.id, date);
    const blocks = blocksAt(day, storeId);
    const recorded = basis === "actual" && day?.recorded === true;
    return (
      <td key={date}>
        <button
          type="button"
          className={recorded ? css.cellRecorded : css.cell}
          disabled={busy}
          aria-label={R.cellLabel(person.staff.name, date, storeId === null ? R.allStores : (storeName(view, storeId) ?? ""))}
          onClick={() => onEdit({ person, date })}
        >
          {blocks.map((b, i) => (
            <span key={i} className={css.block}>
              {storeId === null && <span className={board.sub}>{storeName(view, b.storeId)}</span>}
              {clockText(b.fromMin) + "–" + clockText(b.toMin)}
              <span className={board.sub}>{R.blockBreak(b.breakMin)}</span>
            </span>
          ))}
          {blocks.length === 0 && <span className={board.plus}>{recorded ? R.noWork : R.empty}</span>}
          {recorded && <span className={css.mark}>{R.recorded}</span>}
        </button>
      </td>
    );
  };

  const total = (person: Person, storeId: number | null) => {
    const t = personTotals(daysOf(person.staff.id), storeId);
    return (
      <td className={board.total}>
        {durationText(t.minutes)}
        <span className={board.sub}>{t.days + R.daysUnit}</span>
      </td>
    );
  };

  const related = (storeId: number) => people.filter((p) => relatesTo(p, storeId, report));
  const peopleRows = people.filter((p) => selectedStores.some((s) => relatesTo(p, s.id, report)));
  const nobody = layout === "people" ? peopleRows.length === 0 : selectedStores.every((s) => related(s.id).length === 0);

  const staffList = view.people.map((p) => p.staff);
  const lookups = {
    staff: staffList,
    roles: view.stores.flatMap((s) => s.roles),
    patterns: view.stores.flatMap((s) => s.patterns),
    coverage: [],
  };
  const groups = groupFindings(report.legal.findings);
  const nameOf = (id: number) => staffList.find((s) => s.id === id)?.name ?? "";

  return (
    <>
      {report.warnings.map((w, i) => (
        <p key={i} className={board.warn}>
          {w}
        </p>
      ))}
      <div className={board.scroller}>
        <table className={board.grid}>
          <thead>
            <tr>
              <th className={board.nameHead}>{R.colPerson}</th>
              {days.map((d) => {
                const w = weekdayOf(year, month, d);
                return (
                  <th key={d} className={w === 0 ? board.sun : w === 6 ? board.sat : undefined}>
                    {CT.board.dayHead(d, T.format.weekdays[w])}
                  </th>
                );
              })}
              <th>{layout === "people" ? R.colTotalAll : R.colTotalStore}</th>
            </tr>
          </thead>
          <tbody>
            {layout === "people"
              ? peopleRows.map((p) => (
                  <tr key={p.staff.id}>
                    <th className={board.name} scope="row">
                      {p.staff.name}
                      <span className={board.sub}>{storeName(view, p.homeStoreId) ?? R.noStoreName}</span>
                    </th>
                    {dates.map((date) => cell(p, date, null))}
                    {total(p, null)}
                  </tr>
                ))
              : selectedStores.map((s) => (
                  <Fragment key={s.id}>
                    <tr className={board.storeRow}>
                      <th colSpan={days.length + 2}>{s.name}</th>
                    </tr>
                    {related(s.id).map((p) => (
                      <tr key={p.staff.id}>
                        <th className={board.name} scope="row">
                          {p.staff.name}
                        </th>
                        {dates.map((date) => cell(p, date, s.id))}
                        {total(p, s.id)}
                      </tr>
                    ))}
                  </Fragment>
                ))}
          </tbody>
        </table>
      </div>
      {nobody && <p className={board.warn}>{R.nobody}</p>}
      <p className={frame.hint}>{R.totalsHint}</p>
      <details className={frame.fold}>
        <summary>{R.legalFold + (groups.length > 0 ? R.legalCount(groups.length) : "")}</summary>
        <div className={frame.foldBody}>
          <p className={frame.hint}>{R.legalHint}</p>
          {groups.length === 0 ? (
            <p>{R.legalNone}</p>
          ) : (
            <ul className={tab.list}>
              {groups.map((g, i) => (
                <li key={i} className={tab.listRow}>
                  {findingText(g.finding, lookups, g.n)}
                </li>
              ))}
            </ul>
          )}
          {report.legal.flexSkipped && <p className={frame.hint}>{R.flexSkipped}</p>}
          <table className={tab.table}>
            <thead>
              <tr>
                <th>{R.colPerson}</th>
                <th>{R.colWork}</th>
                <th>{R.colOvertime}</th>
                <th>{R.colHoliday}</th>
                <th>{R.colYear}</th>
              </tr>
            </thead>
            <tbody>
              {report.legal.month
                .filter((row) => row.workMin > 0)
                .map((row) => (
                  <tr key={row.staffId}>
                    <td>{nameOf(row.staffId)}</td>
                    <td>{durationText(row.workMin)}</td>
                    <td>{durationText(row.overtimeMin)}</td>
                    <td>{durationText(row.holidayWorkMin)}</td>
                    <td>{durationText(row.yearOvertimeMin)}</td>
                  </tr>
                ))}
            </tbody>
          </table>
          {report.legal.avgDetail.length > 0 && (
            <details>
              <summary>{R.avgFold}</summary>
              {report.legal.avgDetail.map((a, i) => (
                <p key={i} className={frame.hint}>
                  {R.avgLine(nameOf(a.staffId), a.months, durationText(a.avgMin), a.span.join("・"))}
                </p>
              ))}
            </details>
          )}
        </div>
      </details>
      {editing && (
        <ActualDayEditor
          person={editing.person}
          date={editing.date}
          day={dayOf(editing.person.staff.id, editing.date)}
          onClose={() => onEdit(null)}
        />
      )}
    </>
  );
}
