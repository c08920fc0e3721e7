import { useEffect, useRef, useState } from "react";
import { T } from "../../dictionary";
import { errorText } from "../../frame/errorText";
import { recordsStore } from "../../stores/recordsStore";
import css from "./Dialog.module.css";
import { RecordsDialog } from "./RecordsDialog";

interface Props {
  onOk: () => void;
  onClose: () => void;
}

export function PinDialog({ onOk, onClose }: Props) {
  const [pin, setPin] = useState("");
  // What the line under the field says: a PIN that was wrong, or why it could not be checked.
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);

  const submit = async () => {
    if (pin === "" || busy) return;
    setBusy(true);
    setError(null);
    let ok: boolean;
    try {
      // Sent exactly as typed: the PIN was set from the card, which trims, so spaces here are a typo.
      ok = await recordsStore.getState().unlock(pin);
    } catch (e) {
      // Not checked is not wrong: the PIN stays typed, to be sent again once the check can be made.
      setError(errorText(e));
      setBusy(false);
      return;
    }
    setBusy(false);
    if (ok) {
      onOk();
      return;
    }
    setError(T.pin.wrong);
    setPin("");
    input.current?.focus();
  };

  return (
    <RecordsDialog
      label={T.pin.ask}
      width={360}
      onClose={onClose}
      foot={
        <>
          <span className={css.spacer} />
          <button type="button" className={css.secondary} onClick={onClose}>
            {T.pin.cancel}
          </button>
          <button type="button" className={css.primary} disabled={pin === "" || busy} onClick={() => void submit()}>
            {T.pin.ok}
          </button>
        </>
      }
    >
      <p className={css.para}>{T.pin.askWhy}</p>
      <input
        ref={input}
        className={css.pin}
        type="password"
        inputMode="numeric"
        autoComplete="off"
        aria-label={T.pin.ask}
        value={pin}
        onChange={(e) => {
          setPin(e.target.value);
          setError(null);
        }}
        onKeyDown={(e) => {
          // A key held down, or one that ends the composing of a text, sends nothing.
          if (e.key === "Enter" && !e.repeat && !e.nativeEvent.isComposing) {
            e.preventDefault();
            void submit();
          }
        }}
      />
      {error !== null && (
        <div className={css.error} role="alert">
          {error}
        </div>
      )}
    </RecordsDialog>
  );
}
