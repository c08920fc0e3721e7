import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { T } from "../../../dictionary";
import type { TimeRange } from "../../../frame/records";
import { useEditorDialog } from "../../../frame/useEditorDialog";
import { hasWeekday, toggleWeekday } from "../../../frame/time";
import { WeeklyRangesEditor } from "../../conditions/rules/TimeEditors";
import { BlankableNumber } from "./BlankableNumber";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore } from "../companyStore";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";
import { Message } from "../Message";
import { StoreOptions } from "../NameOptions";
import { hhmm } from "../fields";
import { commonWeek, copyConditions, hoursToMinutes, samePerson, setHome, setMembership, setRole } from "./staffLogic";
import { TimeField } from "../TimeField";
import type { Person } from "../types";
import { useRunOp } from "../useRunOp";

const S = CT.staff;
const STATUSES = ["active", "leave", "retired"] as const;

// What differs from the person as stored, or what the store refused, is held unsaved: every way out
// of the editor asks first, as the single store's staff editor does.
export function PersonEditor({ initial, onClose }: { initial: Person; onClose: () => void }) {
  const view = companyStore((s) => s.view)!;
  const [person, setPerson] = useState<Person>(initial);
  const [hours, setHours] = useState(initial.maxMonthMinutes === null ? "" : String(initial.maxMonthMinutes / 60));
  const [copyFrom, setCopyFrom] = useState("");
  const staff = person.staff;
  const patchStaff = (part: Partial<typeof staff>) => setPerson((p) => ({ ...p, staff: { ...p.staff, ...part } }));
  const isNew = staff.id === 0;
  const typed = !samePerson(person, initial) || hoursToMinutes(hours) !== initial.maxMonthMinutes;
  const editor = useEditorDialog(S.held(isNew, isNew ? staff.name.trim() : initial.staff.name), typed, onClose);
  const { running, error, run } = useRunOp(onClose, editor.save);

  const save = () => run("save_person", { person: { ...person, maxMonthMinutes: hoursToMinutes(hours), conditionsConfirmed: true } });

  return (
    <CompanyDialog
      label={S.editorLabel}
      title={isNew ? S.editorNew : S.editorTitle}
      size="wide"
      onClose={running ? null : editor.leave}
      form={{ id: "company-person", onSubmit: () => void save() }}
      foot={<DialogFoot back={S.back} onBack={editor.leave} action={S.save} busy={running} form="company-person" />}
      question={editor.question}
    >
      <div className={css.row}>
        <label className={css.field} style={{ flex: 1 }}>
          <span className={css.label}>{S.name}</span>
          <input className={css.input} required maxLength={80} value={staff.name} onChange={(e) => patchStaff({ name: e.target.value })} />
        </label>
        <label className={css.field}>
          <span className={css.label}>{S.copyFrom}</span>
          <select
            className={css.input}
            value={copyFrom}
            onChange={(e) => {
              setCopyFrom(e.target.value);
              const source = view.people.find((p) => String(p.staff.id) === e.target.value);
              if (source) {
                const copied = copyConditions(person, source);
                setPerson(copied);
                setHours(copied.maxMonthMinutes === null ? "" : String(copied.maxMonthMinutes / 60));
              }
            }}
          >
            <option value="">{S.copyPick}</option>
            {view.people
              .filter((p) => p.staff.id !== staff.id)
              .map((p) => (
                <option key={p.staff.id} value={p.staff.id}>
                  {p.staff.name}
                </option>
              ))}
          </select>
        </label>
      </div>
      <p className={css.hint}>{S.copyNote}</p>
      <div className={css.row}>
        <label className={css.field}>
          <span className={css.label}>{S.home}</span>
          <select className={css.input} value={person.homeStoreId} onChange={(e) => setPerson((p) => setHome(p, Number(e.target.value)))}>
            <StoreOptions stores={view.stores} />
          </select>
        </label>
        <label className={css.field}>
          <span className={css.label}>{S.statusLabel}</span>
          <select className={css.input} value={staff.status} onChange={(e) => patchStaff({ status: e.target.value })}>
            {STATUSES.map((s) => (
              <option key={s} value={s}>
                {S.status[s]}
              </option>
            ))}
          </select>
        </label>
      </div>

      <section className={css.section}>
        <h3 className={css.sectionTitle}>{S.storesHeading}</h3>
        <p className={css.hint}>{S.storesHint}</p>
        {view.stores.map((store) => {
          const membership = person.memberships.find((m) => m.storeId === store.id);
          const home = store.id === person.homeStoreId;
          return (
            <div key={store.id} className={css.field}>
              <label className={css.check}>
                <input
                  type="checkbox"
                  checked={membership !== undefined}
                  disabled={home}
                  onChange={(e) => setPerson((p) => setMembership(p, store.id, e.target.checked))}
                />
                <strong>{store.name}</strong>
                {home && <span className={css.hint}>{S.homeMark}</span>}
              </label>
              {membership && (
                <div className={css.row} style={{ paddingLeft: 22 }}>
                  {store.roles
                    .filter((r) => r.active || membership.roleIds.includes(r.id))
                    .map((r) => (
                      <label key={r.id} className={css.check}>
                        <input
                          type="checkbox"
                          checked={membership.roleIds.includes(r.id)}
                          onChange={(e) => setPerson((p) => setRole(p, store.id, r.id, e.target.checked))}
                        />
                        {r.name}
                      </label>
                    ))}
                </div>
              )}
            </div>
          );
        })}
      </section>

      <section className={css.section}>
        <h3 className={css.sectionTitle}>{S.limitsHeading}</h3>
        <div className={css.row}>
          <label className={css.field}>
            <span className={css.label}>{S.hourLimit}</span>
            <input
              type="number"
              className={css.input}
              min={0}
              max={744}
              step={0.25}
              placeholder={S.noLimit}
              value={hours}
              onChange={(e) => setHours(e.target.value)}
            />
          </label>
          <BlankableNumber
            label={S.earlyLimitLabel}
            min={0}
            max={300}
            placeholder={S.noLimit}
            value={person.maxEarlyCount}
            onChange={(v) => setPerson((p) => ({ ...p, maxEarlyCount: v }))}
          />
          <BlankableNumber
            label={S.consecutive}
            min={1}
            max={31}
            placeholder={S.noSetting}
            value={staff.maxConsecutive}
            onChange={(v) => patchStaff({ maxConsecutive: v })}
          />
        </div>
        <p className={css.hint}>{S.limitsHint}</p>
      </section>

      <section className={css.section}>
        <h3 className={css.sectionTitle}>{S.weekdaysHeading}</h3>
        <div className={css.row}>
          {T.format.weekdays.map((letter, d) => (
            <label key={letter} className={css.check}>
              <input
                type="checkbox"
                checked={hasWeekday(staff.availableWeekdays, d)}
                onChange={() => patchStaff({ availableWeekdays: toggleWeekday(staff.availableWeekdays, d) })}
              />
              {letter}
            </label>
          ))}
        </div>
        <div className={css.row}>
          <label className={css.field}>
            <span className={css.label}>{S.from}</span>
            <input
              type="time"
              className={css.input}
              step={900}
              value={staff.availableFrom === null ? "" : hhmm(staff.availableFrom)}
              onChange={(e) => {
                const m = /^(\d{2}):(\d{2})$/.exec(e.target.value);
                patchStaff({ availableFrom: m ? Number(m[1]) * 60 + Number(m[2]) : null });
              }}
            />
          </label>
          <div className={css.field}>
            <span className={css.label}>{S.to}</span>
            <div className={css.row}>
              <label className={css.check}>
                <input
                  type="checkbox"
                  checked={staff.availableTo !== null}
                  onChange={(e) => patchStaff({ availableTo: e.target.checked ? 1080 : null })}
                />
                {S.toSet}
              </label>
              {staff.availableTo !== null && (
                <TimeField value={staff.availableTo} nextDay onChange={(v) => patchStaff({ availableTo: v })} />
              )}
            </div>
          </div>
        </div>
        <details open={staff.weeklyHours !== null && staff.weeklyHours !== undefined}>
          <summary>{S.weeklySection}</summary>
          <WeeklyRangesEditor
            value={staff.weeklyHours ?? []}
            common={commonWeek(staff)}
            closedLabel={S.closed}
            onChange={(v) => patchStaff({ weeklyHours: v as (TimeRange[] | null)[] })}
          />
        </details>
        <details>
          <summary>{S.wishSection}</summary>
          <div className={css.row}>
            <BlankableNumber
              label={S.desiredDays}
              min={0}
              max={31}
              value={staff.desiredDays}
              onChange={(v) => patchStaff({ desiredDays: v })}
            />
            <BlankableNumber
              label={S.desiredHours}
              min={0}
              max={744}
              value={staff.desiredHours}
              onChange={(v) => patchStaff({ desiredHours: v })}
            />
            <label className={css.field}>
              <span className={css.label}>{S.startedOn}</span>
              <input
                type="date"
                className={css.input}
                value={staff.startedOn ?? ""}
                onChange={(e) => patchStaff({ startedOn: e.target.value === "" ? null : e.target.value })}
              />
            </label>
          </div>
          <p className={css.hint}>{S.wishHint}</p>
        </details>
      </section>
      <Message text={error} className={css.alert} role="alert" />
    </CompanyDialog>
  );
}
