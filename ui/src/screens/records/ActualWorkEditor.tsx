import { useState } from "react";
import { T } from "../../dictionary";
import { errorText } from "../../frame/errorText";
import type { ActualWork } from "../../frame/records";
import { minutesText } from "../../frame/time";
import { useEditorDialog } from "../../frame/useEditorDialog";
import { checkedActual, draftChanged, startingDraft, workingMinutes, type ActualDraft, type EditTarget } from "./actualForm";
import css from "./Dialog.module.css";
import { RecordsDialog } from "./RecordsDialog";

interface Props {
  target: EditTarget;
  onSave: (actual: ActualWork) => Promise<void>;
  onReset: () => Promise<void>;
  onClose: () => void;
}

export function ActualWorkEditor({ target, onSave, onReset, onClose }: Props) {
  const [draft, setDraft] = useState<ActualDraft>(() => startingDraft(target));
  // Why the last press sent nothing (a time that does not read), and why the store refused what it
  // sent: the refusal is told until a save stores the day or the user leaves it.
  const [fault, setFault] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const who = T.format.person(target.staffName) + "　" + target.dateLabel;
  // What was typed, or refused, asks before the window goes or the page drops it, as every way out
  // of the dialog asks. While a save runs, the dialog stays.
  const editor = useEditorDialog(T.actual.held(who), draftChanged(target, draft), onClose);
  const leave = busy ? null : editor.leave;

  const edit = (part: Partial<ActualDraft>) => setDraft((d) => ({ ...d, ...part }));
  const { plan } = target;

  // Sends the day as the store is to keep it; the dialog closes once it is stored.
  const send = async (run: () => Promise<void>) => {
    setFault(null);
    setBusy(true);
    try {
      await editor.save(run);
      setRefusal(null);
    } catch (e) {
      // The editor stays open with the day as it was, and says that it was not saved and why, so that
      // a change that did not happen is not taken for one that did.
      setRefusal(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const save = () => {
    const checked = checkedActual(target, draft);
    if (typeof checked === "string") return setFault(checked);
    void send(() => onSave(checked));
  };

  return (
    <RecordsDialog
      label={T.actual.title}
      width={440}
      closeLabel={T.actual.cancel}
      onClose={leave}
      question={editor.question}
      foot={
        <>
          <button type="button" className={css.ghost} disabled={!target.actual || busy} onClick={() => void send(onReset)}>
            {T.actual.reset}
          </button>
          <span className={css.spacer} />
          <button type="button" className={css.secondary} disabled={busy} onClick={editor.leave}>
            {T.actual.cancel}
          </button>
          <button type="button" className={css.primary} disabled={busy} onClick={save}>
            {T.actual.save}
          </button>
        </>
      }
    >
      <div className={css.who}>{who}</div>
      <div className={css.planLine}>
        {T.actual.planLabel +
          "：" +
          (plan && plan.startMin !== null && plan.endMin !== null
            ? T.format.time(minutesText(plan.startMin), minutesText(plan.endMin)) +
              "（" +
              T.actual.breakMin +
              " " +
              plan.breakMin +
              T.actual.minutes +
              "）"
            : T.actual.noPlan)}
      </div>
      <div className={css.field}>
        <span className={css.label}>{T.actual.actualLabel}</span>
        <label className={css.choice}>
          <input type="radio" name="worked" checked={draft.worked} onChange={() => edit({ worked: true })} />
          {T.actual.worked}
        </label>
        <label className={css.choice}>
          <input type="radio" name="worked" checked={!draft.worked} onChange={() => edit({ worked: false })} />
          {T.actual.absent}
        </label>
      </div>
      {draft.worked && (
        <>
          <div className={css.field}>
            <span className={css.label}>{T.actual.start}</span>
            <input
              className={css.time}
              aria-label={T.actual.start}
              value={draft.start}
              onChange={(e) => edit({ start: e.target.value })}
            />
            <span>〜</span>
            <input
              className={css.time}
              aria-label={T.actual.end}
              value={draft.end}
              onChange={(e) => edit({ end: e.target.value })}
            />
          </div>
          <div className={css.field}>
            <span className={css.label}>{T.actual.breakMin}</span>
            <input
              className={css.number}
              type="number"
              min={0}
              max={480}
              aria-label={T.actual.breakMin}
              value={draft.breakText}
              onChange={(e) => edit({ breakText: e.target.value })}
            />
            <span>{T.actual.minutes}</span>
          </div>
          <div className={css.result}>{T.actual.worksMin(T.format.hours(workingMinutes(draft)))}</div>
        </>
      )}
      <div className={css.field}>
        <span className={css.label}>{T.actual.note}</span>
        <input
          className={css.text}
          aria-label={T.actual.note}
          placeholder={T.actual.notePlaceholder}
          value={draft.note}
          onChange={(e) => edit({ note: e.target.value })}
        />
      </div>
      {fault !== null && (
        <div className={css.error} role="alert">
          {fault}
        </div>
      )}
      {refusal !== null && (
        <div className={css.error} role="alert">
          {T.change.notSaved + refusal}
        </div>
      )}
    </RecordsDialog>
  );
}
