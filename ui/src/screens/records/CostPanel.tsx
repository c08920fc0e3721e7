import { useEffect } from "react";
import { T } from "../../dictionary";
import { recordsStore } from "../../stores/recordsStore";
import { staffStore } from "../../stores/staffStore";
import css from "./Dialog.module.css";
import { RecordsDialog } from "./RecordsDialog";

interface Props {
  onClose: () => void;
}

export function CostPanel({ onClose }: Props) {
  const report = recordsStore((s) => s.report);
  const basis = recordsStore((s) => s.basis);
  const staff = staffStore((s) => s.staff);
  useEffect(() => recordsStore.getState().touch(), []);

  const cost = report?.cost;
  const nameOf = (id: number) => staff.find((s) => s.id === id)?.name ?? "";
  const rows = (cost?.staff ?? []).filter((r) => r.days > 0);
  const yen = T.format.yen;
  const hours = T.format.hours;

  return (
    <RecordsDialog label={T.cost.title} panelClass={css.wide} closeLabel={T.cost.close} onClose={onClose}>
      <p className={css.note}>{T.cost.note}</p>
      <p className={css.basis}>{basis === "actual" ? T.cost.basisActual : T.cost.basisPlan}</p>
      {cost && cost.ratesUnset.length > 0 && (
        <p className={css.warning} role="note">
          {T.cost.ratesUnset}
        </p>
      )}
      <div className={css.tableWrap}>
        <table className={css.costTable}>
          <thead>
            <tr>
              <th>{T.cost.colName}</th>
              <th>{T.cost.colDays}</th>
              <th>{T.cost.colWork}</th>
              <th>{T.cost.colNight}</th>
              <th>{T.cost.colOvertime}</th>
              <th>{T.cost.colBase}</th>
              <th>{T.cost.colExtra}</th>
              <th>{T.cost.colMonthly}</th>
              <th>{T.cost.colCommute}</th>
              <th>{T.cost.colAllowance}</th>
              <th>{T.cost.colTotal}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.staffId}>
                <th scope="row">{T.format.person(nameOf(r.staffId))}</th>
                <td>{T.cost.daysUnit(r.days)}</td>
                <td>{hours(r.workMin)}</td>
                <td>{hours(r.nightMin)}</td>
                <td>{hours(r.overtimeMin)}</td>
                <td>{yen(r.base)}</td>
                <td
                  title={T.cost.extraBreakdown(
                    yen(r.overtimeExtra + r.overtimeOverExtra),
                    yen(r.nightExtra),
                    yen(r.holidayExtra),
                  )}
                >
                  {yen(r.overtimeExtra + r.overtimeOverExtra + r.nightExtra + r.holidayExtra)}
                </td>
                <td>{yen(r.monthly)}</td>
                <td>{yen(r.commute)}</td>
                <td>{yen(r.allowance)}</td>
                <td className={css.strong}>{yen(r.total)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className={css.total}>
        <span>{T.cost.total}</span>
        <strong data-testid="cost-total">{yen(cost?.total ?? 0)}</strong>
      </div>
    </RecordsDialog>
  );
}
