import { useState } from "react";
import { T } from "../../../dictionary";
import { CT } from "../../../dictionary/company";
import { getLegalSettings, saveLegalSettings, setCostLock } from "../../../frame/commands";
import { errorText } from "../../../frame/errorText";
import { Loaded } from "../../../frame/Loaded";
import { useLoad } from "../../../frame/useLoad";
import { useOwnSave } from "../../../frame/useOwnSave";
import type { LegalSettings } from "../../../frame/records";
import { clockText, parseTimeText } from "../../../frame/time";
import { MIN_PIN_LENGTH } from "../../records/CostLockCard";
import { LegalSettingsCard } from "../../records/LegalSettingsCard";
import css from "../CompanyScreen.module.css";
import { reloadView } from "../companyStore";
import type { StoreDetail } from "../types";
import { Message } from "../Message";

const S = CT.storeSettings;

// The window is stored as two minute counts; an end not after the start lies on the next day.
export function nightWindow(fromText: string, toText: string): [number, number] | null {
  const from = parseTimeText(fromText);
  const to = parseTimeText(toText);
  if (from === null || to === null) return null;
  return [from, to <= from ? to + 1440 : to];
}

// The same shortest PIN as the single store's card, counted in characters, not UTF-16 units.
export function pinLongEnough(text: string): boolean {
  return [...text.trim()].length >= MIN_PIN_LENGTH;
}

// Each part of the card saves with a button of its own, and holds what it has not saved (a PIN typed,
// hours other than the stored ones, the labour-law settings changed) until it is saved or let go,
// named with the store it is for.
export function StoreCostCard({ store }: { store: StoreDetail }) {
  const [pin, setPin] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");

  // The night hours and the labour-law card below are drawn from one read of the settings.
  const settings = useLoad("legal", getLegalSettings);

  const ownPin = useOwnSave(S.costHeld(store.name, S.pinField), pin !== "", () => {
    setPin("");
    setError("");
  });

  const act = async (work: () => Promise<string>) => {
    setBusy(true);
    setError("");
    setNotice("");
    try {
      const message = await work();
      await reloadView();
      setNotice(message);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const wrongShape = () => {
    setNotice("");
    setError(T.check.timeShape);
  };

  // Only a PIN typed is held: taking the PIN off types nothing that leaving would lose.
  const lock = (on: boolean) =>
    act(async () => {
      if (on) await ownPin.save(() => setCostLock(true, pin));
      else await setCostLock(false, null);
      setPin("");
      return on ? S.pinDone : S.pinRemoved;
    });

  return (
    <>
      <section className={css.card} aria-label={S.costTitle(store.name)}>
        <fieldset disabled={busy} style={{ border: 0, margin: 0, padding: 0, display: "contents" }}>
          <h2 className={css.cardTitle}>{S.costTitle(store.name)}</h2>
          <p className={css.hint}>{S.costHint}</p>
          <h3 className={css.cardTitle}>{S.guardTitle}</h3>
          <p className={css.hint}>{S.guardHint}</p>
          {store.store.costLocked ? (
            <div className={css.row}>
              <span>{S.pinSet}</span>
              <button type="button" className={css.button} onClick={() => void lock(false)}>
                {S.pinRemove}
              </button>
            </div>
          ) : (
            <div className={css.row}>
              <label className={css.row}>
                {S.pinLabel}
                <input
                  type="password"
                  className={css.select}
                  aria-label={S.pinField}
                  autoComplete="off"
                  maxLength={200}
                  value={pin}
                  onChange={(e) => setPin(e.target.value)}
                />
              </label>
              <button type="button" className={css.primary} disabled={!pinLongEnough(pin)} onClick={() => void lock(true)}>
                {S.pinApply}
              </button>
              {/* A PIN refused is let go here too, though the field was emptied since. */}
              {ownPin.holds() && (
                <button type="button" className={css.button} onClick={ownPin.letGo}>
                  {S.pinClear}
                </button>
              )}
            </div>
          )}
          <h3 className={css.cardTitle}>{S.nightTitle}</h3>
          <Loaded loads={[settings]} compact>
            {(read) => (
              <NightRow
                heldAs={S.costHeld(store.name, S.nightTitle)}
                settings={read}
                act={act}
                onWrongShape={wrongShape}
                onLetGo={() => setError("")}
              />
            )}
          </Loaded>
          <Message text={error} className={css.error} role="alert" />
          <Message text={notice} className={css.notice} role="status" />
        </fieldset>
      </section>
      {/* The card reports what it holds itself; told of its changes, it offers its way back to the
          settings as stored. */}
      <LegalSettingsCard
        settings={settings}
        heldAs={S.costHeld(store.name, T.legal.title)}
        onDirty={() => undefined}
        onSaved={() => void reloadView()}
      />
    </>
  );
}

interface NightRowProps {
  // What the hours are called where they are held unsaved.
  heldAs: string;
  settings: LegalSettings;
  act: (work: () => Promise<string>) => Promise<void>;
  onWrongShape: () => void;
  // The hours let go: the card's words of their refusal go with them.
  onLetGo: () => void;
}

// The night hours are edited only from what was read of them; hours that failed to load are told
// with a retry, never empty fields that a save would write over the stored ones.
function NightRow({ heldAs, settings, act, onWrongShape, onLetGo }: NightRowProps) {
  const [saved, setSaved] = useState<[string, string]>(() => [
    clockText(Number(settings.nightFromMin ?? 1320)),
    clockText(Number(settings.nightToMin ?? 1740)),
  ]);
  const [night, setNight] = useState(saved);
  const own = useOwnSave(heldAs, night[0] !== saved[0] || night[1] !== saved[1], () => {
    setNight(saved);
    onLetGo();
  });

  const saveNight = () => {
    const window = nightWindow(night[0], night[1]);
    if (window === null) {
      onWrongShape();
      return;
    }
    void act(async () => {
      await own.save(() =>
        saveLegalSettings([
          ["night_from_min", String(window[0])],
          ["night_to_min", String(window[1])],
        ]),
      );
      const pair: [string, string] = [clockText(window[0]), clockText(window[1])];
      setNight(pair);
      setSaved(pair);
      return S.nightSaved;
    });
  };

  return (
    <div className={css.row}>
      <label className={css.row}>
        {S.nightFrom}
        <input
          className={css.select}
          style={{ width: 90 }}
          aria-label={S.nightFromLabel}
          value={night[0]}
          onChange={(e) => setNight([e.target.value, night[1]])}
        />
      </label>
      <label className={css.row}>
        {S.nightTo}
        <input
          className={css.select}
          style={{ width: 90 }}
          aria-label={S.nightToLabel}
          value={night[1]}
          onChange={(e) => setNight([night[0], e.target.value])}
        />
      </label>
      <button type="button" className={css.primary} onClick={saveNight}>
        {S.nightSave}
      </button>
      <button type="button" className={css.button} onClick={own.letGo}>
        {S.nightBack}
      </button>
    </div>
  );
}
