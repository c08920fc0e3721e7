import { useEffect, useState } from "react";
import { CT } from "../../dictionary/company";
import { errorText } from "../../frame/errorText";
import { clockText } from "../../frame/time";
import css from "./CompanyScreen.module.css";
import { companyStore, runOp, setDirty } from "./companyStore";
import { helpDirty, putTravel, toggleEarly, type HelpEdit } from "./helpLogic";
import tab from "./Tab.module.css";

const H = CT.help;

export function HelpTab() {
  const view = companyStore((s) => s.view)!;
  const busy = companyStore((s) => s.busy);
  const saved: HelpEdit = {
    defaultTravelMinutes: view.defaultTravelMinutes,
    travel: view.travel,
    earlyPatterns: view.earlyPatterns,
  };
  const [edit, setEdit] = useState<HelpEdit>(() => structuredClone(saved));
  const [pairA, setPairA] = useState(view.stores[0]?.id ?? 0);
  const [pairB, setPairB] = useState((view.stores[1] ?? view.stores[0])?.id ?? 0);
  const [pairMinutes, setPairMinutes] = useState(30);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState("");
  const [error, setError] = useState("");

  const dirty = helpDirty(edit, saved);
  useEffect(() => setDirty("help", dirty), [dirty]);
  useEffect(() => () => setDirty("help", false), []);

  const change = (next: HelpEdit) => {
    setEdit(next);
    setMessage("");
  };
  const name = (id: number) => view.stores.find((s) => s.id === id)?.name ?? "";

  const addPair = () => {
    if (pairA === pairB) {
      setError(H.sameStore);
      return;
    }
    setError("");
    change({ ...edit, travel: putTravel(edit.travel, { storeA: pairA, storeB: pairB, minutes: pairMinutes }) });
  };

  const save = async () => {
    setSaving(true);
    setError("");
    setMessage("");
    try {
      const reply = await runOp("rules", { ...edit });
      setEdit(structuredClone({ defaultTravelMinutes: reply.defaultTravelMinutes, travel: reply.travel, earlyPatterns: reply.earlyPatterns }));
      setMessage(H.saved);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      className={tab.column}
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      <h2 className={css.heading}>{H.heading}</h2>
      <p className={css.lead}>{H.lead}</p>
      <section className={css.card} aria-label={H.travelSection}>
        <h3 className={css.cardTitle}>{H.travelSection}</h3>
        <label className={css.row}>
          {H.defaultTravel}
          <input
            type="number"
            className={tab.number}
            required
            min={0}
            max={180}
            value={edit.defaultTravelMinutes}
            onChange={(e) => change({ ...edit, defaultTravelMinutes: Number(e.target.value) })}
          />
        </label>
        <p className={css.hint}>{H.travelHint}</p>
        <h4 className={tab.sub}>{H.pairHeading}</h4>
        <div className={css.row}>
          <select className={css.select} aria-label={H.fromStore} value={pairA} onChange={(e) => setPairA(Number(e.target.value))}>
            {view.stores.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
          </select>
          <span>{H.between}</span>
          <select className={css.select} aria-label={H.toStore} value={pairB} onChange={(e) => setPairB(Number(e.target.value))}>
            {view.stores.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
          </select>
          <input
            type="number"
            className={tab.number}
            aria-label={H.pairMinutes}
            min={0}
            max={180}
            value={pairMinutes}
            onChange={(e) => setPairMinutes(Number(e.target.value))}
          />
          <span>{H.minutesUnit}</span>
          <button type="button" className={css.button} onClick={addPair}>
            {H.addPair}
          </button>
        </div>
        {edit.travel.length > 0 && (
          <ul className={tab.list}>
            {edit.travel.map((t) => (
              <li key={t.storeA + "-" + t.storeB} className={tab.listRow}>
                <span>{H.pairLine(name(t.storeA), name(t.storeB), t.minutes)}</span>
                <button
                  type="button"
                  className={css.linkButton}
                  onClick={() => change({ ...edit, travel: edit.travel.filter((x) => x !== t) })}
                >
                  {H.resetPair}
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className={css.card} aria-label={H.earlySection}>
        <h3 className={css.cardTitle}>{H.earlySection}</h3>
        <p className={css.hint}>{H.earlyHint}</p>
        {view.stores.map((store) => (
          <div key={store.id} className={tab.storeBlock}>
            <span className={tab.storeName}>{store.name}</span>
            <div className={css.row}>
              {store.patterns.map((p) => (
                <label key={p.id} className={css.storeCheck}>
                  <input
                    type="checkbox"
                    checked={edit.earlyPatterns.some((e) => e.storeId === store.id && e.patternId === p.id)}
                    onChange={(e) => change({ ...edit, earlyPatterns: toggleEarly(edit.earlyPatterns, store.id, p.id, e.target.checked) })}
                  />
                  {H.patternLabel(p.name, clockText(p.startMin), clockText(p.endMin))}
                </label>
              ))}
            </div>
          </div>
        ))}
      </section>
      {error !== "" && (
        <p className={css.error} role="alert">
          {error}
        </p>
      )}
      {message !== "" && (
        <p className={css.notice} role="status">
          {message}
        </p>
      )}
      <div className={tab.actions}>
        <button
          type="button"
          className={css.button}
          disabled={saving || busy || !dirty}
          onClick={() => {
            setEdit(structuredClone(saved));
            setMessage("");
            setError("");
          }}
        >
          {H.revert}
        </button>
        <button type="submit" className={css.primary} disabled={saving || busy || !dirty}>
          {H.save}
        </button>
      </div>
    </form>
  );
}
