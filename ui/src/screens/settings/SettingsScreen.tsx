import { useEffect, useState } from "react";
import { T } from "../../dictionary";
import { getLegalSettings, openManual, saveLegalSettings } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { minutesText, parseTimeText } from "../../frame/time";
import { monthStore } from "../../stores/monthStore";
import { CompanyStartCard } from "../company/frame/CompanyStartCard";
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

function NightCard() {
  const [from, setFrom] = useState("22:00");
  const [to, setTo] = useState("5:00");
  const [message, setMessage] = useState("");
  const [error, setError] = useState("");

  useEffect(() => {
    let live = true;
    getLegalSettings().then(
      (s) => {
        if (!live) return;
        const f = s.nightFromMin;
        const t = s.nightToMin;
        if (typeof f === "number") setFrom(minutesText(((f % DAY) + DAY) % DAY));
        if (typeof t === "number") setTo(minutesText(((t % DAY) + DAY) % DAY));
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  const save = async () => {
    setMessage("");
    setError("");
    const f = parseTimeText(from);
    const t = parseTimeText(to);
    if (f === null || t === null) {
      setError(T.check.timeShape);
      return;
    }
    try {
      await saveLegalSettings(nightPairs(f, t));
      setMessage(T.conditions.saved);
    } catch (e) {
      setError(errorText(e));
    }
  };

  return (
    <Card title={T.settings.nightTitle} notes={[T.settings.nightBody]}>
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
      {error !== "" && <p className={cardCss.error} role="alert">{error}</p>}
    </Card>
  );
}

function AboutCard() {
  return (
    <Card title={T.settings.aboutTitle}>
      <p className={cardCss.muted}>{T.settings.aboutBody}</p>
    </Card>
  );
}

export function SettingsScreen() {
  const store = monthStore((s) => s.store);
  const error = monthStore((s) => s.error);

  if (!store) {
    return (
      <div className={css.screen} data-screen="settings">
        {error && (
          <div className={css.column}>
            <Card title={T.loadFailed.title} notes={[T.loadFailed.body]}>
              <p className={cardCss.error} role="alert">{error}</p>
              <p className={cardCss.muted}>{T.loadFailed.what}</p>
              <div className={cardCss.row}>
                <button type="button" className={cardCss.primary} onClick={() => void monthStore.getState().load()}>
                  {T.loadFailed.retry}
                </button>
              </div>
            </Card>
          </div>
        )}
      </div>
    );
  }

  return (
    <div className={css.screen} data-screen="settings">
      <div className={css.column}>
        <ManualCard />
        <CostLockCard />
        <NightCard />
        <LegalSettingsCard />
        <CompanyStartCard />
        <BackupsCard namesOpenStore />
        <UpdateCard />
        <AboutCard />
      </div>
    </div>
  );
}
