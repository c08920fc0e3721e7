import { useState } from "react";
import { T } from "../../dictionary";
import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";
import { staffStore } from "../../stores/staffStore";
import css from "./Dialog.module.css";
import { groupLegalFindings, legalFindingText } from "./legalFindings";
import { RecordsDialog } from "./RecordsDialog";

interface Props {
  onClose: () => void;
}

const SEV_CLASS: Record<string, string> = { over: css.sevOver, check: css.sevCheck, watch: css.sevWatch };

export function LegalReportPanel({ onClose }: Props) {
  const legal = recordsStore((s) => s.legal);
  const basis = recordsStore((s) => s.basis);
  const staff = staffStore((s) => s.staff);
  const roles = staffStore((s) => s.roles);
  const patterns = monthStore((s) => s.patterns);
  const coverage = monthStore((s) => s.coverage);
  const [avgOpen, setAvgOpen] = useState(false);

  const nameOf = (id: number) => staff.find((s) => s.id === id)?.name ?? "";
  const groups = groupLegalFindings(legal?.findings ?? []);
  const avg = legal?.avgDetail ?? [];
  const monthRows = (legal?.month ?? []).filter((r) => r.workMin > 0);
  const hours = T.format.hours;

  return (
    <RecordsDialog
      label={T.legal.heading}
      title={T.legal.heading + "（" + (basis === "actual" ? T.legal.basisActual : T.legal.basisPlan) + "）"}
      panelClass={css.legalPanel}
      closeLabel={T.confirm.close}
      onClose={onClose}
    >
      <p className={css.note}>{T.legal.disclaimer}</p>
      {legal?.flexSkipped && <p className={css.note}>{T.legal.flexSkipped}</p>}
      {legal?.no36 && <p className={css.warning}>{T.legal.no36Notice}</p>}
      {groups.length === 0 ? (
        <p className={css.none}>{T.legal.none}</p>
      ) : (
        <ul className={css.findings}>
          {groups.map((g, i) => (
            <li key={i} className={css.finding}>
              <span className={`${css.sev} ${SEV_CLASS[g.finding.severity] ?? ""}`}>
                {T.legal.sev[g.finding.severity] ?? g.finding.severity}
              </span>
              <span>{legalFindingText(g.finding, { staff, roles, patterns, coverage }, g.n)}</span>
            </li>
          ))}
        </ul>
      )}
      {avg.length > 0 && (
        <div className={css.avg}>
          <button type="button" className={css.toggle} onClick={() => setAvgOpen((o) => !o)}>
            {avgOpen ? T.legal.avgDetailClose : T.legal.avgDetailOpen}
          </button>
          {avgOpen && (
            <ul className={css.avgList}>
              {avg.map((a, i) => (
                <li key={i}>
                  {T.format.person(nameOf(a.staffId)) +
                    "：" +
                    T.legal.avgDetailRow(a.months, hours(a.avgMin), a.span.join("、"))}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
      {monthRows.length > 0 && (
        <>
          <h4 className={css.subhead}>{T.legal.monthTableTitle}</h4>
          <div className={css.tableWrap}>
            <table className={css.costTable}>
              <thead>
                <tr>
                  <th>{T.legal.colStaff}</th>
                  <th>{T.legal.colWork}</th>
                  <th>{T.legal.colOvertime}</th>
                  <th>{T.legal.colHoliday}</th>
                  <th>{T.legal.colTotal}</th>
                  <th>{T.legal.colYear}</th>
                  <th>{T.legal.colOverCount}</th>
                </tr>
              </thead>
              <tbody>
                {monthRows.map((r) => (
                  <tr key={r.staffId}>
                    <th scope="row">{T.format.person(nameOf(r.staffId))}</th>
                    <td>{hours(r.workMin)}</td>
                    <td>{hours(r.overtimeMin)}</td>
                    <td>{hours(r.holidayWorkMin)}</td>
                    <td>{hours(r.totalMin)}</td>
                    <td>{hours(r.yearOvertimeMin)}</td>
                    <td>{T.legal.countLabel(r.overCount)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </>
      )}
    </RecordsDialog>
  );
}
