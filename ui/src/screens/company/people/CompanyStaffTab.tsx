import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { durationText } from "../../../frame/time";
import css from "../CompanyScreen.module.css";
import { companyStore } from "../companyStore";
import { MergeDialog, PasteDialog } from "./PeopleDialogs";
import { PersonEditor } from "./PersonEditor";
import { newPerson } from "./staffLogic";
import tab from "../Tab.module.css";
import type { Person } from "../types";
import { storeName } from "../viewLogic";

const S = CT.staff;

export function statusText(p: Person): string {
  if (!p.conditionsConfirmed) return S.unconfirmed;
  return p.staff.status === "active" ? S.status.active : p.staff.status === "leave" ? S.status.leave : S.status.retired;
}

export function CompanyStaffTab() {
  const view = companyStore((s) => s.view)!;
  const busy = companyStore((s) => s.busy);
  const [query, setQuery] = useState("");
  const [editing, setEditing] = useState<Person | null>(null);
  const [dialog, setDialog] = useState<"paste" | "merge" | null>(null);

  const people = view.people.filter((p) => p.staff.name.includes(query));

  return (
    <div className={tab.column} style={{ maxWidth: "none" }}>
      <div className={tab.toolbar}>
        <div style={{ flex: 1 }}>
          <h2 className={css.heading}>{S.heading}</h2>
          <p className={css.lead}>{S.lead}</p>
        </div>
        <button type="button" className={css.button} disabled={busy} onClick={() => setDialog("merge")}>
          {S.merge}
        </button>
        <button type="button" className={css.button} disabled={busy} onClick={() => setDialog("paste")}>
          {S.paste}
        </button>
        <button type="button" className={css.primary} disabled={busy} onClick={() => setEditing(newPerson(view))}>
          {S.add}
        </button>
      </div>
      <input
        className={css.select}
        style={{ width: 260 }}
        aria-label={S.search}
        placeholder={S.searchPlaceholder}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
      />
      <section className={css.card} style={{ padding: 0, overflow: "hidden" }}>
        <table className={tab.table}>
          <thead>
            <tr>
              <th>{S.colPerson}</th>
              <th>{S.colStores}</th>
              <th>{S.colMonth}</th>
              <th>{S.colLimit}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {view.people.length === 0 ? (
              <tr>
                <td colSpan={5}>{S.empty}</td>
              </tr>
            ) : (
              people.map((p) => {
                const sum = view.summaries.find((s) => s.personId === p.staff.id);
                return (
                  <tr key={p.staff.id}>
                    <td>
                      <strong>{p.staff.name}</strong>
                      <span className={p.conditionsConfirmed ? tab.sub2 : tab.warnSub}>{statusText(p)}</span>
                    </td>
                    <td>
                      {storeName(view, p.homeStoreId) ?? S.noStore}
                      <span className={tab.sub2}>
                        {S.canWork(p.memberships.map((m) => storeName(view, m.storeId) ?? "").join("、"))}
                      </span>
                    </td>
                    <td>
                      {durationText(sum?.minutes ?? 0)}
                      <span className={tab.sub2}>{S.monthLine(sum?.days ?? 0, sum?.earlyCount ?? 0, sum?.helpCount ?? 0)}</span>
                    </td>
                    <td>
                      {p.maxMonthMinutes === null ? S.noHourLimit : durationText(p.maxMonthMinutes)}
                      <span className={tab.sub2}>{p.maxEarlyCount === null ? S.noEarlyLimit : S.earlyLimit(p.maxEarlyCount)}</span>
                    </td>
                    <td style={{ textAlign: "right" }}>
                      <button type="button" className={css.button} disabled={busy} onClick={() => setEditing(structuredClone(p))}>
                        {S.edit}
                      </button>
                    </td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </section>
      {editing && <PersonEditor initial={editing} onClose={() => setEditing(null)} />}
      {dialog === "paste" && <PasteDialog onClose={() => setDialog(null)} />}
      {dialog === "merge" && <MergeDialog onClose={() => setDialog(null)} />}
    </div>
  );
}
