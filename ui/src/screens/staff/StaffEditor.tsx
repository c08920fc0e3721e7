import { useEffect, useMemo, useRef, useState } from "react";
import { T } from "../../dictionary";
import { ModalQuestion } from "../../frame/ModalQuestion";
import { errorText } from "../../frame/errorText";
import { ModalFrame } from "../../frame/ModalFrame";
import { useEditorDialog } from "../../frame/useEditorDialog";
import { Loaded } from "../../frame/Loaded";
import type { Role, StaffInput, TimeRange } from "../../frame/records";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore, useShiftsLoad } from "../../stores/shiftTableStore";
import { useStaffLoad } from "../../stores/staffStore";
import { WeeklyRangesEditor } from "../conditions/rules/TimeEditors";
import css from "./StaffEditor.module.css";
import {
  ageFromParts,
  checkStaff,
  differs,
  editorTextsOf,
  numberFromText,
  numberToText,
  shiftDays,
  staffCommonHours,
  type DateParts,
  type EditorTexts,
  type NumberField,
} from "./staffLogic";
import { useWagesShown } from "./wages";
import { WeekdayToggles } from "./WeekdayToggles";

interface Props {
  initial: StaffInput;
  roles: Role[];
  onSave: (input: StaffInput) => Promise<void>;
  onClose: () => void;
  onAddRole: (name: string) => Promise<void>;
}

const EMPLOYMENTS = ["full_time", "part_time", "part", "other"];
const STATUSES = ["active", "leave", "retired"];

export function StaffEditor({ initial, roles, onSave, onClose, onAddRole }: Props) {
  const opened = useMemo(() => ({ work: { ...initial }, texts: editorTextsOf(initial) }), [initial]);
  const [work, setWork] = useState<StaffInput>(opened.work);
  const [texts, setTexts] = useState<EditorTexts>(opened.texts);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [roleText, setRoleText] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [confirm, setConfirm] = useState<null | { body: string; okLabel: string; onOk: () => void }>(null);
  // The month's shifts, from which leaving "在籍" is warned about; asked for by a save that needs
  // them while they are not read, which then shows their load (the failure with a retry) instead.
  const shifts = useShiftsLoad();
  // The roles to choose from are the staff lists' own: once a reading of them fails (after a role
  // was added, say), the choices are that failure with its retry, so a role that was added is
  // never offered to be added again from a list that does not show it.
  const rolesRead = useStaffLoad();
  const [shiftsAsked, setShiftsAsked] = useState(false);
  const nameRef = useRef<HTMLInputElement>(null);
  const wagesShown = useWagesShown();
  const isNew = initial.id === null;

  useEffect(() => {
    nameRef.current?.focus();
    // The month's shifts decide whether leaving "在籍" needs a word of warning.
    const { year, month } = monthStore.getState();
    const shifts = shiftTableStore.getState();
    if (shifts.year !== year || shifts.month !== month || shifts.status.kind !== "loaded") void shifts.load(year, month);
  }, []);

  const patch = (p: Partial<StaffInput>) => setWork((w) => ({ ...w, ...p }));
  const patchTexts = (p: Partial<EditorTexts>) => setTexts((t) => ({ ...t, ...p }));

  const unsaved = differs({ work, texts }, opened);
  // What was typed, or refused, asks before the window goes or the page drops it, as every way out
  // of the dialog asks.
  const editor = useEditorDialog(T.staffForm.held(isNew, isNew ? work.name.trim() : initial.name), unsaved, onClose);
  const requestClose = editor.leave;

  const send = async (input: StaffInput) => {
    setSaving(true);
    try {
      await editor.save(() => onSave(input));
    } catch (e) {
      setError(errorText(e));
      setSaving(false);
    }
  };

  const save = () => {
    setError(null);
    const checked = checkStaff(work, texts);
    if ("error" in checked) {
      setDetailsOpen(true);
      setError(checked.error);
      return;
    }
    const leaves = initial.id !== null && initial.status === "active" && checked.input.status !== "active";
    // Whether the member has shifts this month is told only from shifts that were read: none read
    // is not none there, so nothing is saved without the word of warning it may need.
    if (leaves && shifts.load.kind !== "loaded") {
      setShiftsAsked(true);
      return;
    }
    const n = shiftDays(shiftTableStore.getState().assignments, initial.id);
    if (leaves && n > 0) {
      setConfirm({
        body: T.check.statusHidesShift(checked.input.name || "この方", n),
        okLabel: T.confirm.ok,
        onOk: () => {
          setConfirm(null);
          void send(checked.input);
        },
      });
      return;
    }
    void send(checked.input);
  };

  const submitRole = async () => {
    if (adding || roleText === null) return;
    const name = roleText.trim();
    if (name === "" || roles.some((r) => r.name.trim() === name)) {
      setRoleText(null);
      return;
    }
    setAdding(true);
    try {
      await onAddRole(name);
      setRoleText(null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setAdding(false);
    }
  };

  const numberInput = (field: NumberField, label: string, unit: string, min: number, max?: number) => (
    <label className={css.field}>
      <span className={css.label}>{label}</span>
      <span className={css.inline}>
        <input
          className={css.number}
          type="text"
          inputMode="numeric"
          data-min={min}
          data-max={max}
          aria-label={label}
          value={numberToText(work[field])}
          onChange={(e) => patch({ [field]: numberFromText(e.target.value) } as Partial<StaffInput>)}
        />
        <span className={css.unit}>{unit}</span>
      </span>
    </label>
  );

  const dateInput = (parts: DateParts, onChange: (p: DateParts) => void, label: string) => (
    <span className={css.inline}>
      <input className={css.year} aria-label={label + T.staffForm.year} value={parts.year} onChange={(e) => onChange({ ...parts, year: e.target.value })} />
      {T.staffForm.year}
      <input className={css.md} aria-label={label + T.staffForm.month} value={parts.month} onChange={(e) => onChange({ ...parts, month: e.target.value })} />
      {T.staffForm.month}
      <input className={css.md} aria-label={label + T.staffForm.day} value={parts.day} onChange={(e) => onChange({ ...parts, day: e.target.value })} />
      {T.staffForm.day}
    </span>
  );

  const visibleRoles = roles.filter((r) => r.active || work.roleIds.includes(r.id));
  const age = ageFromParts(texts.birthday, new Date());
  const common = staffCommonHours(work, texts.from, texts.to);

  return (
    // Escape first closes the role being added, where one is.
    <ModalFrame labelledBy="staff-editor-title" onEscape={() => (roleText !== null ? setRoleText(null) : requestClose())} onPressBeside={requestClose}>
      <div className={css.panel}>
        <div className={css.head}>
          <span id="staff-editor-title">{isNew ? T.staffForm.titleNew : T.staffForm.titleEdit}</span>
          <button type="button" className={css.x} aria-label={T.confirm.close} onClick={requestClose}>
            {T.staffForm.close}
          </button>
        </div>
        <div className={css.body}>
          <label className={css.field}>
            <span className={css.label}>
              {T.staffForm.name}
              <span className={css.required}>{T.staffForm.required}</span>
            </span>
            <input ref={nameRef} className={css.name} value={work.name} onChange={(e) => patch({ name: e.target.value })} />
          </label>

          <div className={css.field}>
            <span className={css.label}>{T.staffForm.employment}</span>
            <span className={css.choices} role="radiogroup" aria-label={T.staffForm.employment}>
              {EMPLOYMENTS.map((v) => (
                <label key={v} className={css.choice}>
                  <input type="radio" name="employment" checked={work.employment === v} onChange={() => patch({ employment: v })} />
                  {T.option.employment[v]}
                </label>
              ))}
            </span>
          </div>

          <div className={css.field}>
            <span className={css.label}>{T.staffForm.roles}</span>
            <Loaded loads={[rolesRead]} compact>
              {() => (
                <span className={css.choices}>
                  {visibleRoles.map((r) => (
                    <label key={r.id} className={css.choice}>
                      <input
                        type="checkbox"
                        checked={work.roleIds.includes(r.id)}
                        onChange={(e) =>
                          patch({ roleIds: e.target.checked ? [...work.roleIds, r.id] : work.roleIds.filter((id) => id !== r.id) })
                        }
                      />
                      {r.name}
                    </label>
                  ))}
                  {roleText === null ? (
                    <button type="button" className={css.linkButton} onClick={() => setRoleText("")}>
                      {"＋ " + T.staffForm.addRole}
                    </button>
                  ) : (
                    <span className={css.inline}>
                      <input
                        autoFocus
                        placeholder={T.staffForm.newRolePlaceholder}
                        value={roleText}
                        onChange={(e) => setRoleText(e.target.value)}
                        onKeyDown={(e) => {
                          if (e.key === "Enter") void submitRole();
                        }}
                      />
                      <button type="button" className={css.small} disabled={adding} onClick={() => void submitRole()}>
                        {T.staffForm.addRoleSubmit}
                      </button>
                    </span>
                  )}
                </span>
              )}
            </Loaded>
          </div>

          <div className={css.field}>
            <span className={css.label}>{T.staffForm.weekdays}</span>
            <WeekdayToggles label={T.staffForm.weekdays} mask={work.availableWeekdays} onChange={(m) => patch({ availableWeekdays: m })} />
          </div>

          <details className={css.weekly}>
            <summary>{T.staffForm.weeklySection}</summary>
            <p className={css.hint}>{T.staffForm.weeklyHint}</p>
            <WeeklyRangesEditor
              value={work.weeklyHours ?? null}
              common={common}
              onChange={(v) => patch({ weeklyHours: v as (TimeRange[] | null)[] })}
            />
            <p className={css.hint}>{T.staffForm.weeklyHint2}</p>
          </details>

          <button type="button" className={css.toggleDetails} aria-expanded={detailsOpen} onClick={() => setDetailsOpen(!detailsOpen)}>
            {(detailsOpen ? "▾" : "▸") + " " + T.staffForm.details}
          </button>
          {detailsOpen && (
            <div className={css.details}>
              <div className={css.field}>
                <span className={css.label}>{T.staffForm.times}</span>
                <span className={css.inline}>
                  <input className={css.timeText} aria-label={T.staffForm.times + "1"} placeholder="9:00" value={texts.from} onChange={(e) => patchTexts({ from: e.target.value })} />
                  〜
                  <input className={css.timeText} aria-label={T.staffForm.times + "2"} placeholder="22:00" value={texts.to} onChange={(e) => patchTexts({ to: e.target.value })} />
                </span>
              </div>
              <div className={css.field}>
                <span className={css.label}>{T.staffForm.fixedWeekdays}</span>
                <WeekdayToggles label={T.staffForm.fixedWeekdays} mask={work.fixedWeekdays} onChange={(m) => patch({ fixedWeekdays: m })} />
              </div>
              {numberInput("desiredDays", T.staffForm.desiredDays, T.staffForm.daysUnit, 0, 31)}
              {numberInput("desiredHours", T.staffForm.desiredHours, T.staffForm.hoursUnit, 0, 400)}
              {numberInput("maxConsecutive", T.staffForm.maxConsecutive, T.staffForm.consecutiveUnit, 1, 31)}
              {wagesShown && (
                <>
                  {numberInput("hourlyWage", T.staffForm.hourlyWage, T.staffForm.yen, 0)}
                  {numberInput("monthlyWage", T.staffForm.monthlyWage, T.staffForm.yen, 0)}
                  {numberInput("commuteFee", T.staffForm.commuteFee, T.staffForm.yen, 0)}
                  {numberInput("allowance", T.staffForm.allowance, T.staffForm.yen, 0)}
                </>
              )}
              <div className={css.field}>
                <span className={css.label}>{T.staffForm.birthday}</span>
                <span className={css.inline}>
                  {dateInput(texts.birthday, (p) => patchTexts({ birthday: p }), T.staffForm.birthday)}
                  {age !== null && <span className={css.unit}>{T.staffForm.age(age)}</span>}
                </span>
              </div>
              <div className={css.field}>
                <span className={css.label}>{T.staffForm.status}</span>
                <span className={css.choices} role="radiogroup" aria-label={T.staffForm.status}>
                  {STATUSES.map((v) => (
                    <label key={v} className={css.choice}>
                      <input type="radio" name="status" checked={work.status === v} onChange={() => patch({ status: v })} />
                      {T.option.status[v]}
                    </label>
                  ))}
                </span>
              </div>
              <div className={css.field}>
                <span className={css.label}>{T.staffForm.startedOn}</span>
                {dateInput(texts.startedOn, (p) => patchTexts({ startedOn: p }), T.staffForm.startedOn)}
              </div>
            </div>
          )}
          {shiftsAsked && shifts.load.kind !== "loaded" && (
            <div data-shifts-unread="">
              <p className={css.hint}>{T.staffForm.shiftsUnread}</p>
              <Loaded loads={[shifts]} compact>
                {() => null}
              </Loaded>
            </div>
          )}
        </div>
        {/* Beside the buttons, outside the part that scrolls: a refusal is seen where the click was. */}
        {error !== null && (
          <div className={css.error} role="alert">
            {error}
          </div>
        )}
        <div className={css.foot}>
          <button type="button" className={css.cancel} onClick={requestClose}>
            {T.staffForm.cancel}
          </button>
          <button type="button" className={css.primary} disabled={saving || work.name.trim() === ""} onClick={save}>
            {isNew ? T.staffForm.create : T.staffForm.save}
          </button>
        </div>
      </div>
      {confirm && <ModalQuestion body={confirm.body} okLabel={confirm.okLabel} final onOk={confirm.onOk} onCancel={() => setConfirm(null)} />}
      {editor.question}
    </ModalFrame>
  );
}
