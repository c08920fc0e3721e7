import { useState } from "react";
import { T } from "../../dictionary";
import { setCostLock } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";
import css from "./Card.module.css";

export const MIN_PIN_LENGTH = 4;

export function CostLockCard() {
  const costLocked = monthStore((s) => s.store?.costLocked === true);
  const [pin, setPin] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const afterChange = async (text: string) => {
    recordsStore.getState().lock();
    await monthStore.getState().load();
    setMessage(text);
  };

  const turnOff = async () => {
    setBusy(true);
    setError(null);
    setMessage(null);
    try {
      await setCostLock(false, null);
      await afterChange(T.pin.turnedOff);
    } catch (e) {
      // The card stays locked; say why, so a press that did nothing is not mistaken for one that worked.
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const turnOn = async () => {
    setError(null);
    setMessage(null);
    const trimmed = pin.trim();
    if ([...trimmed].length < MIN_PIN_LENGTH) {
      setError(T.pin.tooShort);
      return;
    }
    setBusy(true);
    try {
      await setCostLock(true, trimmed);
      setPin("");
      await afterChange(T.pin.turnedOn);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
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
      {error && (
        <div className={css.error} role="alert">
          {error}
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
