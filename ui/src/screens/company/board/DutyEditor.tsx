import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { clockText, durationText, dutyMinutes } from "../../../frame/time";
import { useEditorDialog } from "../../../frame/useEditorDialog";
import { lateTaskOffered, slashDate, withPattern, withStore, withTimes } from "./boardLogic";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore } from "../companyStore";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";
import { Message } from "../Message";
import { PersonOptions, StoreOptions } from "../NameOptions";
import { TimeField } from "../TimeField";
import type { Duty, LateTask, RestAfter } from "../types";
import { useRunOp } from "../useRunOp";
import { personById } from "../viewLogic";

const B = CT.board;

// A duty other than the one stored (or the new one as it opened), or refused, is held unsaved: every
// way out asks first.
export function DutyEditor({ initial, onClose }: { initial: Duty; onClose: () => void }) {
  const view = companyStore((s) => s.view)!;
  const [duty, setDuty] = useState<Duty>(initial);
  const typed = (Object.keys(initial) as (keyof Duty)[]).some((k) => duty[k] !== initial[k]);
  const opened = personById(view, initial.personId);
  const editor = useEditorDialog(B.dutyHeld(initial.id === 0, opened?.staff.name ?? "", slashDate(initial.date)), typed, onClose);
  const { running, error, run } = useRunOp(onClose, editor.save);
  const person = personById(view, duty.personId);
  const store = view.stores.find((s) => s.id === duty.storeId);
  const people = view.people.filter((p) => p.staff.status === "active" || p.staff.id === duty.personId);
  const stores = view.stores.filter((s) => s.id === duty.storeId || person?.memberships.some((m) => m.storeId === s.id));
  const profile = view.planningPolicy.people.find((p) => p.personId === duty.personId);
  const byPattern = duty.patternId !== null;

  return (
    <CompanyDialog
      label={B.editorLabel}
      title={duty.id === 0 ? B.editorNew : B.editorTitle}
      onClose={running ? null : editor.leave}
      form={{ id: "company-duty", onSubmit: () => void run("duty", { duty }) }}
      foot={<DialogFoot back={B.back} onBack={editor.leave} action={B.save} busy={running} form="company-duty" />}
      question={editor.question}
    >
      <fieldset disabled={running} style={{ border: 0, margin: 0, padding: 0, display: "contents" }}>
        <div className={css.row}>
          <label className={css.field}>
            <span className={css.label}>{B.person}</span>
            <select
              className={css.input}
              value={duty.personId}
              onChange={(e) => setDuty({ ...duty, personId: Number(e.target.value), lateTask: null })}
            >
              <PersonOptions people={people} />
            </select>
          </label>
          <label className={css.field}>
            <span className={css.label}>{B.date}</span>
            <input type="date" className={css.input} required value={duty.date} onChange={(e) => setDuty({ ...duty, date: e.target.value })} />
          </label>
          <label className={css.field}>
            <span className={css.label}>{B.store}</span>
            <select className={css.input} value={duty.storeId} onChange={(e) => setDuty(withStore(duty, Number(e.target.value)))}>
              <StoreOptions stores={stores} />
            </select>
          </label>
        </div>
        <label className={css.field}>
          <span className={css.label}>{B.pattern}</span>
          <select
            className={css.input}
            value={duty.patternId ?? ""}
            onChange={(e) => setDuty(withPattern(view, duty, e.target.value === "" ? null : Number(e.target.value)))}
          >
            <option value="">{B.ownTime}</option>
            {(store?.patterns ?? []).map((p) => (
              <option key={p.id} value={p.id}>
                {B.patternOption(p.name, clockText(p.startMin), clockText(p.endMin))}
              </option>
            ))}
          </select>
        </label>
        <div className={css.row}>
          <div className={css.field}>
            <span className={css.label}>{B.from}</span>
            <TimeField value={duty.fromMin} onChange={(v) => setDuty(withTimes(duty, { fromMin: v }))} />
          </div>
          <div className={css.field}>
            <span className={css.label}>{B.to}</span>
            <TimeField value={duty.toMin} nextDay onChange={(v) => setDuty(withTimes(duty, { toMin: v }))} />
          </div>
          <label className={css.field}>
            <span className={css.label}>{B.breakMin}</span>
            <input
              type="number"
              className={css.input}
              style={{ width: 90 }}
              min={0}
              max={360}
              value={duty.breakMin}
              onChange={(e) => setDuty(withTimes(duty, { breakMin: Number(e.target.value) }))}
            />
          </label>
          <div className={css.field}>
            <span className={css.label}>{B.breakStart}</span>
            <TimeField value={duty.breakStartMin} nextDay onChange={(v) => setDuty(withTimes(duty, { breakStartMin: v }))} />
          </div>
        </div>
        <div className={css.row}>
          <label className={css.check}>
            <input type="checkbox" checked={duty.locked} onChange={(e) => setDuty({ ...duty, locked: e.target.checked })} />
            {B.lockedLabel}
          </label>
          <label className={css.check}>
            <input type="checkbox" checked={duty.early} disabled={byPattern} onChange={(e) => setDuty({ ...duty, early: e.target.checked })} />
            {B.early}
          </label>
        </div>
        <label className={css.field}>
          <span className={css.label}>{B.restAfter}</span>
          <select
            className={css.input}
            value={duty.restAfter}
            disabled={byPattern}
            onChange={(e) => setDuty({ ...duty, restAfter: e.target.value as RestAfter })}
          >
            <option value="none">{B.restNone}</option>
            <option value="next_day">{B.restNextDay}</option>
            <option value="after_end">{B.restAfterEnd}</option>
          </select>
        </label>
        {lateTaskOffered(view, duty) && (
          <label className={css.field}>
            <span className={css.label}>{B.lateTask}</span>
            <select
              className={css.input}
              value={duty.lateTask ?? ""}
              onChange={(e) => setDuty({ ...duty, lateTask: e.target.value === "" ? null : (e.target.value as LateTask) })}
            >
              <option value="">{B.lateNone}</option>
              {profile?.canClean && <option value="cleaning">{B.lateCleaning}</option>}
              {profile?.canClose && <option value="closing">{B.lateClosing}</option>}
            </select>
          </label>
        )}
        <p className={css.hint}>{B.workHint(durationText(Math.max(0, dutyMinutes(duty))))}</p>
        <Message text={error} className={css.alert} role="alert" />
      </fieldset>
    </CompanyDialog>
  );
}
