import { useState } from "react";
import { T } from "../../dictionary";
import type { Store } from "../../frame/records";
import { minutesText, parseTimeText } from "../../frame/time";
import { useOwnSave } from "../../frame/useOwnSave";
import { monthStore } from "../../stores/monthStore";
import css from "./Card.module.css";
import { WeekdayToggles } from "../staff/WeekdayToggles";
import { useCardAction } from "./useCardAction";

// "" is no time; null is a text that is not a time.
export function readTime(text: string): number | null | "" {
  if (text.trim() === "") return "";
  return parseTimeText(text);
}

export function checkOpenHours(fromText: string, toText: string): { error: string } | { from: number | null; to: number | null } {
  const from = readTime(fromText);
  const to = readTime(toText);
  if (from === null || to === null) return { error: T.check.timeShape };
  if (from !== "" && to !== "" && to <= from) return { error: T.check.endBeforeStart };
  return { from: from === "" ? null : from, to: to === "" ? null : to };
}

export function StoreInfoCard({ store, onSaved }: { store: Store; onSaved: () => void }) {
  const [work, setWork] = useState<Store>(store);
  const [from, setFrom] = useState(minutesText(store.openFrom));
  const [to, setTo] = useState(minutesText(store.openTo));
  const { error, setError, run } = useCardAction(onSaved);
  const typed = JSON.stringify(work) !== JSON.stringify(store) || from !== minutesText(store.openFrom) || to !== minutesText(store.openTo);
  const own = useOwnSave(T.conditions.storeTitle, typed, () => {
    setWork(store);
    setFrom(minutesText(store.openFrom));
    setTo(minutesText(store.openTo));
    setError(null);
  });

  const save = async () => {
    const checked = checkOpenHours(from, to);
    if ("error" in checked) return setError(checked.error);
    await run(() => own.save(() => monthStore.getState().saveStoreInfo({ ...work, openFrom: checked.from, openTo: checked.to })));
  };

  return (
    <section className={css.card} aria-label={T.conditions.storeTitle}>
      <h3 className={css.title}>{T.conditions.storeTitle}</h3>
      <div className={css.row} style={{ marginTop: 12 }}>
        <span className={css.label}>{T.conditions.storeName}</span>
        <input
          className={css.input}
          style={{ width: 260 }}
          aria-label={T.conditions.storeName}
          value={work.name}
          onChange={(e) => setWork({ ...work, name: e.target.value })}
        />
      </div>
      <div className={css.row}>
        <span className={css.label}>{T.conditions.openWeekdays}</span>
        <WeekdayToggles
          mask={work.openWeekdays}
          label={T.conditions.openWeekdays}
          onChange={(openWeekdays) => setWork({ ...work, openWeekdays })}
        />
        <span className={css.hint} style={{ margin: 0 }}>
          {T.conditions.openWeekdaysHint}
        </span>
      </div>
      <div className={css.row}>
        <span className={css.label}>{T.conditions.openHours}</span>
        <input className={`${css.input} ${css.short}`} aria-label={T.conditions.openHours + "1"} value={from} onChange={(e) => setFrom(e.target.value)} />
        {T.conditions.between}
        <input className={`${css.input} ${css.short}`} aria-label={T.conditions.openHours + "2"} value={to} onChange={(e) => setTo(e.target.value)} />
      </div>
      <button type="button" className={css.primary} onClick={() => void save()}>
        {T.staffForm.save}
      </button>
      {error !== null && <div className={css.error}>{error}</div>}
    </section>
  );
}
