import { CT } from "../../dictionary/company";
import { UpdateCard } from "../settings/UpdateCard";
import { BackupsCard } from "../store/BackupsCard";
import css from "./CompanyScreen.module.css";
import { companyStore, showManual } from "./companyStore";
import { StoreCostCard } from "./StoreCostCard";
import { StoreOptions } from "./NameOptions";

const F = CT.frame;

export function CompanySettingsTab() {
  const view = companyStore((s) => s.view);
  const busy = companyStore((s) => s.busy);
  const settingsStore = companyStore((s) => s.settingsStore);
  if (!view) return null;
  const store = view.stores.find((s) => s.id === settingsStore) ?? view.stores[0];

  const choose = (id: number) => {
    if (companyStore.getState().dirty.settings) {
      companyStore.setState({ error: F.refuseCostStore });
      return;
    }
    companyStore.setState({ settingsStore: id, error: "" });
  };

  return (
    <div className={css.settingsColumn}>
      <h2 className={css.heading}>{F.settingsHeading}</h2>
      <p className={css.lead}>{F.settingsLead}</p>
      <section className={css.card} aria-label={F.manualSection}>
        <h3 className={css.cardTitle}>{F.manualSection}</h3>
        <div className={css.row}>
          <button type="button" className={css.button} onClick={() => void showManual()}>
            {F.manualOpen}
          </button>
        </div>
      </section>
      <section className={css.card}>
        <label className={css.row}>
          <span className={css.cardTitle}>{F.costStore}</span>
          <select
            className={css.select}
            aria-label={F.costStoreLabel}
            disabled={busy}
            value={store?.id ?? ""}
            onChange={(e) => choose(Number(e.target.value))}
          >
            <StoreOptions stores={view.stores} />
          </select>
        </label>
      </section>
      {store && <StoreCostCard key={store.id} store={store} />}
      <BackupsCard />
      <UpdateCard />
    </div>
  );
}
