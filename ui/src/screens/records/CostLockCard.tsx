import { useState } from "react";
import { T } from "../../dictionary";
import { setCostLock } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { useOwnSave } from "../../frame/useOwnSave";
import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";
import css from "./Card.module.css";

export const MIN_PIN_LENGTH = 4;

export function CostLockCard() {
  const costLocked = monthStore((s) => s.store?.costLocked === true);
  const [pin, setPin] = useState("");
  // Why the last press sent nothing (a PIN too short), and why the store refused what it sent: the
  // refusal is told until a change is stored or the user lets it go.
  const [fault, setFault] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The PIN is never shown as stored: a new one typed is held unsaved until it is set.
  const own = useOwnSave(T.pin.setTitle, !costLocked && pin !== "", () => {
    setPin("");
    setFault(null);
    setRefusal(null);
    setMessage(null);
  });

  const change = async (on: boolean, newPin: string | null, done: string) => {
    setBusy(true);
    setFault(null);
    setMessage(null);
    try {
      await own.save(() => setCostLock(on, newPin));
    } catch (e) {
      // The card stays as it was; say that nothing changed and why, so a press that did nothing is
      // not mistaken for one that worked.
      setRefusal(errorText(e));
      setBusy(false);
      return;
    }
    setRefusal(null);
    setPin("");
    recordsStore.getState().lock();
    await monthStore.getState().load();
    setMessage(done);
    setBusy(false);
  };

  const turnOff = () => change(false, null, T.pin.turnedOff);

  const turnOn = () => {
    setFault(null);
    setMessage(null);
    const trimmed = pin.trim();
    if ([...trimmed].length < MIN_PIN_LENGTH) return setFault(T.pin.tooShort);
    return change(true, trimmed, T.pin.turnedOn);
  };

  return (
    <section className={css.card} aria-label={T.pin.setTitle} data-card="cost-lock">
      <h3 className={css.title}>{T.pin.setTitle}</h3>
      <p className={css.para}>{T.pin.setBody}</p>
      <p className={css.subtle}>{T.pin.setNote}</p>
      {costLocked ? (
        <div className={css.row}>
          <span className={css.onLine}>{"🔒 " + T.pin.turnedOn}</span>
          <button type="button" className={css.secondary} disabled={busy} onClick={() => void turnOff()}>
            {T.pin.turnOff}
          </button>
        </div>
      ) : (
        <div className={css.row}>
          <input
            className={css.input}
            type="password"
            autoComplete="new-password"
            placeholder={T.pin.newPin}
            aria-label={T.pin.newPin}
            value={pin}
            onChange={(e) => setPin(e.target.value)}
          />
          <button type="button" className={css.primary} disabled={busy} onClick={() => void turnOn()}>
            {T.pin.savePin}
          </button>
        </div>
      )}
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
      {message && (
        <div className={css.saved} role="status">
          {message}
        </div>
      )}
    </section>
  );
}
