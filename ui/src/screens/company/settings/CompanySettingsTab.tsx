import { CT } from "../../../dictionary/company";
import { unsavedNow } from "../../../frame/unsaved";
import { UpdateCard } from "../../settings/UpdateCard";
import { BackupsCard } from "../../store/BackupsCard";
import css from "../CompanyScreen.module.css";
import { companyStore, heldOn, showManual } from "../companyStore";
import { StoreCostCard } from "./StoreCostCard";
import { SettingsStorePicker } from "./SettingsStorePicker";

const F = CT.frame;

export function CompanySettingsTab() {
  const view = companyStore((s) => s.view);
  const settingsStore = companyStore((s) => s.settingsStore);
  if (!view) return null;
  const store = view.stores.find((s) => s.id === settingsStore) ?? view.stores[0];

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
        <SettingsStorePicker
          title={F.costStore}
          label={F.costStoreLabel}
          value={store?.id ?? ""}
          refusal={() => (heldOn(unsavedNow(), "settings") ? F.refuseCostStore : null)}
        />
      </section>
      {store && <StoreCostCard key={store.id} store={store} />}
      <BackupsCard />
      <UpdateCard />
    </div>
  );
}
