import { CT } from "../../../dictionary/company";
import { unsavedNow } from "../../../frame/unsaved";
import { ConditionsTab } from "../../conditions/ConditionsTab";
import css from "../CompanyScreen.module.css";
import { companyStore, rulesHeld } from "../companyStore";
import { SettingsStorePicker } from "./SettingsStorePicker";

const S = CT.storeSettings;

// The single-store conditions screen, run against the chosen store through the interceptor.
export function CompanyConditionsTab({ onAddStore }: { onAddStore: () => void }) {
  const view = companyStore((s) => s.view);
  const busy = companyStore((s) => s.busy);
  const settingsStore = companyStore((s) => s.settingsStore);
  const loaded = companyStore((s) => s.conditionsLoaded);
  if (!view) return null;

  return (
    <>
      <section className={css.card} style={{ width: "100%", maxWidth: 872, margin: "0 auto" }}>
        <div className={css.row}>
          <SettingsStorePicker
            title={S.storeLabel}
            label={S.storeLabel}
            value={settingsStore}
            refusal={() => (rulesHeld(unsavedNow()) ? S.refuseStore : null)}
          />
          <button type="button" className={css.button} disabled={busy} onClick={onAddStore}>
            {S.copyAndAdd}
          </button>
        </div>
      </section>
      {loaded ? <ConditionsTab key={settingsStore} /> : <p className={css.hint}>{S.loading}</p>}
    </>
  );
}
