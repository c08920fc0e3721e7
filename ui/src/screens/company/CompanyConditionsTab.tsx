import { CT } from "../../dictionary/company";
import { monthStore } from "../../stores/monthStore";
import { ConditionsTab } from "../conditions/ConditionsTab";
import css from "./CompanyScreen.module.css";
import { companyStore } from "./companyStore";
import { StoreOptions } from "./NameOptions";

const S = CT.storeSettings;

// The single-store conditions screen, run against the chosen store through the interceptor.
export function CompanyConditionsTab({ onAddStore }: { onAddStore: () => void }) {
  const view = companyStore((s) => s.view);
  const busy = companyStore((s) => s.busy);
  const settingsStore = companyStore((s) => s.settingsStore);
  const loaded = companyStore((s) => s.conditionsLoaded);
  if (!view) return null;

  const choose = (id: number) => {
    if (monthStore.getState().schedulingDraft !== null) {
      companyStore.setState({ error: S.refuseStore });
      return;
    }
    companyStore.setState({ settingsStore: id, error: "" });
  };

  return (
    <>
      <section className={css.card} style={{ width: "100%", maxWidth: 872, margin: "0 auto" }}>
        <div className={css.row}>
          <label className={css.row}>
            <span className={css.cardTitle}>{S.storeLabel}</span>
            <select
              className={css.select}
              aria-label={S.storeLabel}
              disabled={busy}
              value={settingsStore}
              onChange={(e) => choose(Number(e.target.value))}
            >
              <StoreOptions stores={view.stores} />
            </select>
          </label>
          <button type="button" className={css.button} disabled={busy} onClick={onAddStore}>
            {S.copyAndAdd}
          </button>
        </div>
      </section>
      {loaded ? <ConditionsTab key={settingsStore} /> : <p className={css.hint}>{S.loading}</p>}
    </>
  );
}
