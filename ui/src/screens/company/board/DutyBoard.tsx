import { Fragment, useState } from "react";
import { CT } from "../../../dictionary/company";
import { clockText, dateText, daysInMonth, durationText, weekdayOf } from "../../../frame/time";
import { T } from "../../../dictionary";
import { monthStore } from "../../../stores/monthStore";
import css from "../Board.module.css";
import { constraintCount, dutiesOf, shortDays, staffingText, storeSections } from "./boardLogic";
import frame from "../CompanyScreen.module.css";
import { companyStore } from "../companyStore";
import { DayDialog } from "./DayDialog";
import type { CompanyView, Person } from "../types";
import { shownPeople, storeName } from "../viewLogic";
import { PersonOptions } from "../NameOptions";

const B = CT.board;

interface Open {
  personId: number;
  date: string;
  storeId: number;
}

function DutyCell({
  view,
  person,
  date,
  storeId,
  busy,
  onOpen,
}: {
  view: CompanyView;
  person: Person;
  date: string;
  storeId: number | null;
  busy: boolean;
  onOpen: () => void;
}) {
  const duties = dutiesOf(view, person.staff.id, date, storeId);
  const mustRest = view.wishes.some((w) => w.staffId === person.staff.id && w.date === date && w.kind === "must_rest");
  const flagged = view.issues.some((i) => i.kind === "constraint" && i.personId === person.staff.id && i.date === date);
  const label = B.cellLabel(person.staff.name, date, storeId === null ? B.allStores : (storeName(view, storeId) ?? ""));
  return (
    <td>
      <div
        role="button"
        className={css.cell}
        tabIndex={busy ? -1 : 0}
        aria-label={label}
        aria-disabled={busy}
        onClick={() => !busy && onOpen()}
        onKeyDown={(e) => {
          if (busy || (e.key !== "Enter" && e.key !== " ")) return;
          e.preventDefault();
          onOpen();
        }}
      >
        {duties.map((d) => (
          <span key={d.id} className={d.storeId !== person.homeStoreId ? css.dutyHelp : css.duty}>
            {(d.locked ? B.locked : "") +
              d.label +
              (d.early ? B.earlyMark : "") +
              (d.lateTask === "cleaning" ? B.cleaning : d.lateTask === "closing" ? B.closing : "")}
            {storeId === null && <span className={css.sub}>{storeName(view, d.storeId) ?? ""}</span>}
            <span className={css.sub}>{clockText(d.fromMin) + "–" + clockText(d.toMin)}</span>
          </span>
        ))}
        {duties.length === 0 && (mustRest ? <span className={css.rest}>{B.mustRest}</span> : <span className={css.plus}>{B.empty}</span>)}
        {flagged && <span className={css.check}>{B.check}</span>}
      </div>
    </td>
  );
}

function TotalCell({ view, personId }: { view: CompanyView; personId: number }) {
  const sum = view.summaries.find((s) => s.personId === personId);
  return (
    <td className={css.total}>
      {durationText(sum?.minutes ?? 0)}
      <span className={css.sub}>{B.totalLine(sum?.days ?? 0, sum?.earlyCount ?? 0)}</span>
    </td>
  );
}

export function DutyBoard({ layout }: { layout: "stores" | "people" }) {
  const view = companyStore((s) => s.view)!;
  const selected = companyStore((s) => s.selected);
  const busy = companyStore((s) => s.busy);
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [filter, setFilter] = useState("");
  const [open, setOpen] = useState<Open | null>(null);

  const days = Array.from({ length: daysInMonth(year, month) }, (_, i) => i + 1);
  const dates = days.map((d) => dateText(year, month, d));
  const people = shownPeople(view);
  const colSpan = days.length + 2;

  const dayHead = (
    <tr>
      <th className={css.nameHead}>{B.colPerson}</th>
      {days.map((d) => {
        const w = weekdayOf(year, month, d);
        return (
          <th key={d} className={w === 0 ? css.sun : w === 6 ? css.sat : undefined}>
            {B.dayHead(d, T.format.weekdays[w])}
          </th>
        );
      })}
      <th>{B.colTotal}</th>
    </tr>
  );

  let body;
  if (layout === "stores") {
    body = storeSections(view, selected).map(({ store, rows }) => {
      const coverage = view.coverage.find((c) => c.storeId === store.id);
      return (
        <Fragment key={store.id}>
          <tr className={css.storeRow}>
            <th colSpan={colSpan}>{store.name}</th>
          </tr>
          {rows.map(({ person, help }) => (
            <tr key={person.staff.id}>
              <th className={css.name} scope="row">
                {person.staff.name}
                {help && <span className={css.helpMark}>{B.helpMark}</span>}
              </th>
              {dates.map((date) => (
                <DutyCell
                  key={date}
                  view={view}
                  person={person}
                  date={date}
                  storeId={store.id}
                  busy={busy}
                  onOpen={() => setOpen({ personId: person.staff.id, date, storeId: store.id })}
                />
              ))}
              <TotalCell view={view} personId={person.staff.id} />
            </tr>
          ))}
          <tr className={css.staffingRow}>
            <th className={css.name} scope="row">
              {B.staffing}
            </th>
            {dates.map((date, i) => {
              const day = coverage?.days[i];
              const tip = view.issues
                .filter((x) => x.storeId === store.id && x.date === date)
                .map((x) => x.message)
                .join("\n");
              const cls = day && day.missing > 0 ? css.staffingShort : day && day.need > 0 ? css.staffing : css.staffingNone;
              return (
                <td key={date} title={tip || undefined}>
                  <span className={cls}>{staffingText(day)}</span>
                </td>
              );
            })}
            <td />
          </tr>
        </Fragment>
      );
    });
  } else {
    body = people
      .filter((p) => filter === "" || String(p.staff.id) === filter)
      .map((person) => (
        <tr key={person.staff.id}>
          <th className={css.name} scope="row">
            {person.staff.name}
            <span className={css.sub}>{storeName(view, person.homeStoreId) ?? ""}</span>
          </th>
          {dates.map((date) => (
            <DutyCell
              key={date}
              view={view}
              person={person}
              date={date}
              storeId={null}
              busy={busy}
              onOpen={() => setOpen({ personId: person.staff.id, date, storeId: person.homeStoreId })}
            />
          ))}
          <TotalCell view={view} personId={person.staff.id} />
        </tr>
      ));
  }

  return (
    <section className={css.board} aria-label={layout === "stores" ? B.headingStores : B.headingPeople}>
      <div className={css.head}>
        <div className={css.titles}>
          <h2 className={frame.heading}>{layout === "stores" ? B.headingStores : B.headingPeople}</h2>
          <p className={frame.lead}>{B.lead}</p>
        </div>
        {layout === "people" && (
          <label className={frame.row}>
            {B.personFilter}
            <select className={frame.select} value={filter} onChange={(e) => setFilter(e.target.value)}>
              <option value="">{B.everyone}</option>
              <PersonOptions people={people} />
            </select>
          </label>
        )}
        <div className={css.figures}>
          <span className={css.figure}>
            {B.figStores}
            <strong>{selected.length + B.storesUnit}</strong>
          </span>
          <span className={css.figure}>
            {B.figShort}
            <strong>{shortDays(view, selected) + B.countUnit}</strong>
          </span>
          <span className={css.figure}>
            {B.figRules}
            <strong>{constraintCount(view) + B.countUnit}</strong>
          </span>
        </div>
      </div>
      {people.length === 0 ? (
        <p className={css.warn}>{B.noPeople}</p>
      ) : (
        <div className={css.scroller}>
          <table className={css.grid}>
            <thead>{dayHead}</thead>
            <tbody>{body}</tbody>
          </table>
        </div>
      )}
      <p className={frame.hint}>{B.hint}</p>
      {open && <DayDialog {...open} onClose={() => setOpen(null)} />}
    </section>
  );
}
