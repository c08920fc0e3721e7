import { CT } from "../../../dictionary/company";
import css from "../CompanyScreen.module.css";
import { companyStore, runOp } from "../companyStore";
import { changeProfile, trimIds, patternClass, policyDirty, setPatternClass } from "./planningLogic";
import tab from "../Tab.module.css";
import { TabEditForm, useTabEdit } from "../TabEdit";
import type { Grade, PersonProfile, ShiftClass } from "../types";

const P = CT.planning;
const GRADES: Grade[] = ["unspecified", "senior", "middle", "junior"];

export function PlanningTab() {
  const view = companyStore((s) => s.view)!;
  const busy = companyStore((s) => s.busy);
  const saved = view.planningPolicy;
  const state = useTabEdit(CT.frame.tabs.planning, saved, policyDirty, P.saved, async (edit) => {
    const reply = await runOp("planning_policy", { policy: trimIds(edit) });
    return reply.planningPolicy;
  });
  const { edit, change } = state;
  const profile = (id: number): PersonProfile | undefined => edit.people.find((p) => p.personId === id);
  const person = (id: number, part: Partial<PersonProfile>) => change(changeProfile(edit, id, part));

  const flag = (key: "enabled" | "balanceShifts" | "mixGrades" | "assignLateTasks", label: string) => (
    <label className={css.storeCheck}>
      <input type="checkbox" checked={edit[key]} onChange={(e) => change({ ...edit, [key]: e.target.checked })} />
      {label}
    </label>
  );

  return (
    <TabEditForm state={state} busy={busy} revertText={P.revert} saveText={P.save}>
      <h2 className={css.heading}>{P.heading}</h2>
      <p className={css.lead}>{P.lead}</p>
      <section className={css.card} aria-label={P.restSection}>
        <h3 className={css.cardTitle}>{P.restSection}</h3>
        {flag("enabled", P.enabled)}
        <label className={css.row}>
          {P.restDays}
          <input
            type="number"
            className={tab.number}
            min={0}
            max={6}
            value={edit.restDaysPerBlock}
            onChange={(e) => change({ ...edit, restDaysPerBlock: Number(e.target.value) })}
          />
          {P.restDaysUnit}
        </label>
        <label className={css.row}>
          {P.maxConsecutive}
          <input
            type="number"
            className={tab.number}
            min={0}
            max={31}
            value={edit.maxConsecutive}
            onChange={(e) => change({ ...edit, maxConsecutive: Number(e.target.value) })}
          />
          {P.maxConsecutiveUnit}
        </label>
        <p className={css.hint}>{P.restHint}</p>
        {flag("balanceShifts", P.balance)}
        {flag("mixGrades", P.mix)}
        {flag("assignLateTasks", P.lateTasks)}
      </section>
      <section className={css.card} aria-label={P.classSection}>
        <h3 className={css.cardTitle}>{P.classSection}</h3>
        <p className={css.hint}>{P.classHint}</p>
        {view.stores.map((store) => (
          <div key={store.id} className={tab.storeBlock}>
            <span className={tab.storeName}>{store.name}</span>
            <div className={css.row}>
              {store.patterns.map((p) => (
                <label key={p.id} className={css.row}>
                  {p.name}
                  <select
                    className={css.select}
                    aria-label={p.name}
                    value={patternClass(edit, store.id, p.id)}
                    onChange={(e) => change(setPatternClass(edit, store.id, p.id, e.target.value as ShiftClass["kind"] | ""))}
                  >
                    <option value="">{P.classNone}</option>
                    <option value="early">{P.classEarly}</option>
                    <option value="late">{P.classLate}</option>
                  </select>
                </label>
              ))}
            </div>
          </div>
        ))}
      </section>
      <section className={css.card} aria-label={P.peopleSection}>
        <h3 className={css.cardTitle}>{P.peopleSection}</h3>
        <p className={css.hint}>{P.peopleHint}</p>
        <table className={tab.table}>
          <thead>
            <tr>
              <th>{P.colPerson}</th>
              <th>{P.colGrade}</th>
              <th>{P.colClean}</th>
              <th>{P.colClose}</th>
              <th>{P.colJinjer}</th>
            </tr>
          </thead>
          <tbody>
            {view.people.map(({ staff }) => {
              const pr = profile(staff.id);
              return (
                <tr key={staff.id}>
                  <td>{staff.name}</td>
                  <td>
                    <select
                      className={css.select}
                      aria-label={P.gradeLabel(staff.name)}
                      value={pr?.grade ?? "unspecified"}
                      onChange={(e) => person(staff.id, { grade: e.target.value as Grade })}
                    >
                      {GRADES.map((g) => (
                        <option key={g} value={g}>
                          {P.grades[g]}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={P.cleanLabel(staff.name)}
                      checked={pr?.canClean ?? false}
                      onChange={(e) => person(staff.id, { canClean: e.target.checked })}
                    />
                  </td>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={P.closeLabel(staff.name)}
                      checked={pr?.canClose ?? false}
                      onChange={(e) => person(staff.id, { canClose: e.target.checked })}
                    />
                  </td>
                  <td>
                    <input
                      className={tab.text}
                      aria-label={P.jinjerLabel(staff.name)}
                      maxLength={80}
                      value={pr?.jinjerId ?? ""}
                      onChange={(e) => person(staff.id, { jinjerId: e.target.value })}
                      onBlur={(e) => {
                        const trimmed = e.target.value.trim();
                        if (trimmed !== e.target.value) person(staff.id, { jinjerId: trimmed });
                      }}
                    />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </section>
    </TabEditForm>
  );
}
