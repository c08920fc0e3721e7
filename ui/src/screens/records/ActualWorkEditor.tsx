import { useState } from "react";
import { T } from "../../dictionary";
import { errorText } from "../../frame/errorText";
import type { ActualWork } from "../../frame/records";
import { minutesText } from "../../frame/time";
import { checkedActual, startingDraft, workingMinutes, type ActualDraft, type EditTarget } from "./actualForm";
import css from "./Dialog.module.css";
import { RecordsDialog } from "./RecordsDialog";
import { useEscape } from "./useEscape";

interface Props {
  target: EditTarget;
  onSave: (actual: ActualWork) => Promise<void>;
  onReset: () => Promise<void>;
  onClose: () => void;
}

export function ActualWorkEditor({ target, onSave, onReset, onClose }: Props) {
  const [draft, setDraft] = useState<ActualDraft>(() => startingDraft(target));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEscape(onClose);

  const edit = (part: Partial<ActualDraft>) => setDraft((d) => ({ ...d, ...part }));
  const { plan } = target;

  const save = async () => {
    const checked = checkedActual(target, draft);
    if (typeof checked === "string") {
      setError(checked);
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await onSave(checked);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const reset = async () => {
    setError(null);
    setBusy(true);
    try {
      await onReset();
    } catch (e) {
      // The editor stays open with the day as it was, and says why, so that a reset that did not
      // happen is not taken for one that did.
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <RecordsDialog
      label={T.actual.title}
      width={440}
      closeLabel={T.actual.cancel}
      onClose={onClose}
      foot={
        <>
          <button type="button" className={css.ghost} disabled={!target.actual || busy} onClick={() => void reset()}>
            {T.actual.reset}
          </button>
          <span className={css.spacer} />
          <button type="button" className={css.secondary} onClick={onClose}>
            {T.actual.cancel}
          </button>
          <button type="button" className={css.primary} disabled={busy} onClick={() => void save()}>
            {T.actual.save}
          </button>
        </>
      }
    >
      <div className={css.who}>{T.format.person(target.staffName) + "　" + target.dateLabel}</div>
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
      {error && (
        <div className={css.error} role="alert">
          {error}
        </div>
      )}
    </RecordsDialog>
  );
}
