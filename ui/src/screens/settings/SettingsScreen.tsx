import { useState } from "react";
import { T } from "../../dictionary";
import { getLegalSettings, openManual, saveLegalSettings } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import type { ViewLoad } from "../../frame/load";
import { Loaded } from "../../frame/Loaded";
import type { LegalSettings } from "../../frame/records";
import { minutesText, parseTimeText } from "../../frame/time";
import { useLoad } from "../../frame/useLoad";
import { useOwnSave } from "../../frame/useOwnSave";
import { conditionsChanged, useShopLoad } from "../../stores/monthStore";
import { CompanyStartCard } from "../company/frame/CompanyStartCard";
import { sameTime } from "../records/actualForm";
import { CostLockCard } from "../records/CostLockCard";
import { LegalSettingsCard } from "../records/LegalSettingsCard";
import { BackupsCard } from "../store/BackupsCard";
import { Card, cardCss } from "./Card";
import css from "./SettingsScreen.module.css";
import { UpdateCard } from "./UpdateCard";

function ManualCard() {
  const [error, setError] = useState("");
  const open = async () => {
    setError("");
    try {
      await openManual();
    } catch (e) {
      setError(errorText(e));
    }
  };
  return (
    <Card title={T.manual.title} notes={[T.manual.body]}>
      <div className={cardCss.row}>
        <button type="button" className={cardCss.primary} onClick={() => void open()}>
          {T.manual.open}
        </button>
      </div>
      {error !== "" && <p className={cardCss.error} role="alert">{error}</p>}
    </Card>
  );
}

const DAY = 1440;

// The stored end runs past midnight when it is not after the start; the saved pair keeps that.
export function nightPairs(from: number, to: number): [string, string][] {
  return [
    ["night_from_min", String(from)],
    ["night_to_min", String(to <= from ? to + DAY : to)],
  ];
}

// The night hours as stored: never the usual hours standing in for ones that could not be read,
// which a save would then write over the stored ones.
function NightCard({ settings }: { settings: ViewLoad<LegalSettings> }) {
  return (
    <Card title={T.settings.nightTitle} notes={[T.settings.nightBody]}>
      <Loaded loads={[settings]} compact>
        {(s) => <NightHours settings={s} />}
      </Loaded>
    </Card>
  );
}

const dayTime = (minutes: unknown, usual: string) =>
  typeof minutes === "number" ? minutesText(((minutes % DAY) + DAY) % DAY) : usual;

function NightHours({ settings }: { settings: LegalSettings }) {
  const [stored, setStored] = useState(() => [dayTime(settings.nightFromMin, "22:00"), dayTime(settings.nightToMin, "5:00")]);
  const [from, setFrom] = useState(stored[0]);
  const [to, setTo] = useState(stored[1]);
  const [message, setMessage] = useState("");
  // Why the last press sent nothing (a time that does not read), and why the store refused what it
  // sent: the refusal is told until a save stores the hours or the user lets them go.
  const [fault, setFault] = useState("");
  const [refusal, setRefusal] = useState("");
  const typed = !sameTime(from, stored[0]) || !sameTime(to, stored[1]);
  const own = useOwnSave(T.settings.nightTitle, typed, () => {
    setFrom(stored[0]);
    setTo(stored[1]);
    setMessage("");
    setFault("");
    setRefusal("");
  });

  const save = async () => {
    setMessage("");
    setFault("");
    const f = parseTimeText(from);
    const t = parseTimeText(to);
    if (f === null || t === null) {
      setFault(T.check.timeShape);
      return;
    }
    try {
      await own.save(() => saveLegalSettings(nightPairs(f, t)));
    } catch (e) {
      setRefusal(errorText(e));
      return;
    }
    conditionsChanged();
    setStored([minutesText(f), minutesText(t)]);
    setRefusal("");
    setMessage(T.conditions.saved);
  };

  return (
    <>
      <div className={cardCss.row}>
        <input
          className={`${cardCss.input} ${cardCss.time}`}
          aria-label={T.settings.nightTitle + " はじまり"}
          value={from}
          onChange={(e) => setFrom(e.target.value)}
        />
        <span>〜</span>
        <input
          className={`${cardCss.input} ${cardCss.time}`}
          aria-label={T.settings.nightTitle + " おわり"}
          value={to}
          onChange={(e) => setTo(e.target.value)}
        />
        <span className={cardCss.muted}>{T.settings.nightNextDay}</span>
        <button type="button" className={cardCss.primary} onClick={() => void save()}>
          {T.staffForm.save}
        </button>
      </div>
      {message !== "" && (
        <p className={cardCss.success} role="status">
          {message}
        </p>
      )}
      {fault !== "" && <p className={cardCss.error} role="alert">{fault}</p>}
      {refusal !== "" && <p className={cardCss.error} role="alert">{T.change.notSaved + refusal}</p>}
    </>
  );
}

function AboutCard() {
  return (
    <Card title={T.settings.aboutTitle}>
      <p className={cardCss.muted}>{T.settings.aboutBody}</p>
    </Card>
  );
}

// The settings need the shop as read (its cost lock, its name). `onRetry` reads again more than
// the shop, where the failure hid more than this screen (the frame's start).
export function SettingsScreen({ onRetry }: { onRetry?: () => void }) {
  const shop = useShopLoad();
  // The night hours and the labour-law card are read once, each card telling a failure on its own.
  const legal = useLoad("legal", getLegalSettings);
  return (
    <div className={css.screen} data-screen="settings">
      <Loaded loads={[onRetry ? { ...shop, retry: onRetry } : shop]}>
        {() => (
          <div className={css.column}>
            <ManualCard />
            <CostLockCard />
            <NightCard settings={legal} />
            <LegalSettingsCard settings={legal} onSaved={conditionsChanged} />
            <CompanyStartCard />
            <BackupsCard namesOpenStore />
            <UpdateCard />
            <AboutCard />
          </div>
        )}
      </Loaded>
    </div>
  );
}
