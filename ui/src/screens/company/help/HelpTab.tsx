import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { clockText } from "../../../frame/time";
import css from "../CompanyScreen.module.css";
import { companyStore, runOp } from "../companyStore";
import { helpDirty, putTravel, toggleEarly, type HelpEdit } from "./helpLogic";
import tab from "../Tab.module.css";
import { TabEditForm, useTabEdit } from "../TabEdit";
import { StoreOptions } from "../NameOptions";
import { storeName } from "../viewLogic";

const H = CT.help;

export function HelpTab() {
  const view = companyStore((s) => s.view)!;
  const busy = companyStore((s) => s.busy);
  const saved: HelpEdit = {
    defaultTravelMinutes: view.defaultTravelMinutes,
    travel: view.travel,
    earlyPatterns: view.earlyPatterns,
  };
  const state = useTabEdit(CT.frame.tabs.help, saved, helpDirty, H.saved, async (edit) => {
    const reply = await runOp("rules", { ...edit });
    return { defaultTravelMinutes: reply.defaultTravelMinutes, travel: reply.travel, earlyPatterns: reply.earlyPatterns };
  });
  const { edit, change, setError } = state;
  const [pairA, setPairA] = useState(view.stores[0]?.id ?? 0);
  const [pairB, setPairB] = useState((view.stores[1] ?? view.stores[0])?.id ?? 0);
  const [pairMinutes, setPairMinutes] = useState(30);
  const name = (id: number) => storeName(view, id) ?? "";

  const addPair = () => {
    if (pairA === pairB) {
      setError(H.sameStore);
      return;
    }
    setError("");
    change({ ...edit, travel: putTravel(edit.travel, { storeA: pairA, storeB: pairB, minutes: pairMinutes }) });
  };

  return (
    <TabEditForm state={state} busy={busy} revertText={H.revert} saveText={H.save}>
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
            <StoreOptions stores={view.stores} />
          </select>
          <span>{H.between}</span>
          <select className={css.select} aria-label={H.toStore} value={pairB} onChange={(e) => setPairB(Number(e.target.value))}>
            <StoreOptions stores={view.stores} />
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
    </TabEditForm>
  );
}
