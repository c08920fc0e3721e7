import { useEffect, useRef, useState } from "react";
import { T } from "../../dictionary";
import { recordsStore } from "../../stores/recordsStore";
import css from "./Dialog.module.css";
import { RecordsDialog } from "./RecordsDialog";
import { useEscape } from "./useEscape";

interface Props {
  onOk: () => void;
  onClose: () => void;
}

export function PinDialog({ onOk, onClose }: Props) {
  const [pin, setPin] = useState("");
  const [wrong, setWrong] = useState(false);
  const [busy, setBusy] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  useEscape(onClose);
  useEffect(() => input.current?.focus(), []);

  const submit = async () => {
    if (pin === "" || busy) return;
    setBusy(true);
    let ok: boolean;
    try {
      // Sent exactly as typed: the PIN was set from the card, which trims, so spaces here are a typo.
      ok = await recordsStore.getState().unlock(pin);
    } catch {
      // A failed check leaves the dialog as it was.
      setBusy(false);
      return;
    }
    setBusy(false);
    if (ok) {
      onOk();
      return;
    }
    setWrong(true);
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
          setWrong(false);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            void submit();
          }
        }}
      />
      {wrong && (
        <div className={css.error} role="alert">
          {T.pin.wrong}
        </div>
      )}
    </RecordsDialog>
  );
}
