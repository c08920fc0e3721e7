import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { errorText } from "../../../frame/errorText";
import { clockText, durationText, dutyMinutes } from "../../../frame/time";
import { useEditorDialog } from "../../../frame/useEditorDialog";
import css from "../Board.module.css";
import { dutiesOf, newDuty, slashDate } from "./boardLogic";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore, runOp } from "../companyStore";
import dialog from "../Dialog.module.css";
import { DutyEditor } from "./DutyEditor";
import { TimeField } from "../TimeField";
import type { Duty } from "../types";
import { Message } from "../Message";
import { personById, storeName } from "../viewLogic";

const B = CT.board;

interface Props {
  personId: number;
  date: string;
  storeId: number;
  onClose: () => void;
}

// A day's duties and wish change at a press; what the store refused of them, and a time wish typed and
// not yet saved, are held unsaved: every way out of the dialog asks first.
export function DayDialog({ personId, date, storeId, onClose }: Props) {
  const view = companyStore((s) => s.view)!;
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");
  const [editing, setEditing] = useState<Duty | null>(null);
  const [timeOpen, setTimeOpen] = useState(false);
  const person = personById(view, personId);
  const wish = view.wishes.find((w) => w.staffId === personId && w.date === date);
  const [from, setFrom] = useState(wish?.fromMin ?? 540);
  const [to, setTo] = useState(wish?.toMin ?? 1020);
  const typed = timeOpen && (from !== (wish?.fromMin ?? 540) || to !== (wish?.toMin ?? 1020));
  const editor = useEditorDialog(B.dayHeld(person?.staff.name ?? "", slashDate(date)), typed, onClose);
  if (!person) return null;
  const duties = dutiesOf(view, personId, date, null);
  const nameOfStore = (id: number) => storeName(view, id) ?? "";
  const issues = view.issues.filter((i) => i.personId === personId && i.date === date);

  const act = async (op: string, payload: Record<string, unknown>) => {
    setRunning(true);
    setError("");
    try {
      await editor.save(() => runOp(op, payload));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setRunning(false);
    }
  };
  const sendWish = (kind: string, fromMin: number | null = null, toMin: number | null = null) =>
    act("wish", { wish: { staffId: personId, date, kind, fromMin, toMin } });

  const wishText = !wish
    ? B.wishNone
    : wish.kind === "must_rest"
      ? B.wishMust
      : wish.kind === "prefer_rest"
        ? B.wishPrefer
        : B.wishTime(clockText(wish.fromMin ?? 0), clockText(wish.toMin ?? 1440));

  return (
    <>
      <CompanyDialog
        label={B.dayLabel}
        title={B.dayTitle(person.staff.name, slashDate(date))}
        size="wide"
        onClose={running ? null : editor.leave}
        foot={
          <button type="button" className={dialog.button} disabled={running} onClick={editor.leave}>
            {B.close}
          </button>
        }
        question={editor.question}
      >
        <div className={css.dayGrid}>
          <div className={dialog.field} style={{ gap: 10 }}>
            <h3 className={dialog.sectionTitle}>{B.dayDuties}</h3>
            {duties.length === 0 && <p className={dialog.hint}>{B.noDuties}</p>}
            {duties.map((d) => (
              <div key={d.id} className={css.dutyCard}>
                <div className={dialog.row}>
                  <strong style={{ flex: 1 }}>
                    {nameOfStore(d.storeId) + "　" + clockText(d.fromMin) + "〜" + clockText(d.toMin)}
                  </strong>
                  <button type="button" className={dialog.button} disabled={running} onClick={() => setEditing(structuredClone(d))}>
                    {B.moveDuty}
                  </button>
                  <button type="button" className={dialog.button} disabled={running} onClick={() => void act("delete_duty", { id: d.id })}>
                    {B.removeDuty}
                  </button>
                </div>
                <span className={dialog.hint}>
                  {d.label +
                    (d.lateTask === "cleaning" ? B.cleaning : d.lateTask === "closing" ? B.closing : "") +
                    B.breakPart(d.breakMin) +
                    durationText(dutyMinutes(d)) +
                    " ／ " +
                    (d.locked ? B.fixed : B.adjustable)}
                </span>
              </div>
            ))}
            <div className={dialog.row}>
              <button
                type="button"
                className={dialog.primary}
                disabled={running}
                onClick={() => setEditing(newDuty(personId, storeId, date))}
              >
                {B.addDuty}
              </button>
            </div>
            <h3 className={dialog.sectionTitle}>{B.wish}</h3>
            <p className={dialog.text}>{wishText}</p>
            <div className={dialog.row}>
              <button type="button" className={dialog.button} disabled={running} onClick={() => void sendWish("must_rest")}>
                {B.wishMust}
              </button>
              <button type="button" className={dialog.button} disabled={running} onClick={() => void sendWish("prefer_rest")}>
                {B.wishPrefer}
              </button>
              <button type="button" className={dialog.button} disabled={running} onClick={() => void sendWish("clear")}>
                {B.wishClear}
              </button>
              <button type="button" className={dialog.button} disabled={running} aria-expanded={timeOpen} onClick={() => setTimeOpen(!timeOpen)}>
                {B.timeWishToggle}
              </button>
            </div>
            {timeOpen && (
              <div className={css.dutyCard}>
                <div className={dialog.row}>
                  {B.from}
                  <TimeField value={from} onChange={setFrom} disabled={running} />
                  {B.tilde}
                  {B.to}
                  <TimeField value={to} onChange={setTo} nextDay disabled={running} />
                  <button type="button" className={dialog.primary} disabled={running} onClick={() => void sendWish("time", from, to)}>
                    {B.timeWishSave}
                  </button>
                </div>
                <p className={dialog.hint}>{B.timeWishHint}</p>
              </div>
            )}
            <Message text={error} className={dialog.alert} role="alert" />
          </div>
          <aside className={css.side}>
            <strong>{B.issues}</strong>
            {issues.map((i, n) => (
              <span key={n} className={css.check}>
                {i.message}
              </span>
            ))}
            <span className={dialog.hint}>{B.moveHint}</span>
            <span className={dialog.hint}>{B.sameDayHint}</span>
          </aside>
        </div>
      </CompanyDialog>
      {editing && <DutyEditor initial={editing} onClose={() => setEditing(null)} />}
    </>
  );
}
