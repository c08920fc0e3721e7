import { useContext } from "react";
import { T } from "../../../dictionary";
import { goOnWithout } from "../../../frame/goOnWithout";
import { ScreenName } from "../../../frame/screenName";
import css from "../CompanyScreen.module.css";
import { companyStore } from "../companyStore";
import { StoreOptions } from "../NameOptions";

interface Props {
  title: string;
  label: string;
  value: number | "";
  // Why the store may not change now (unsaved work on the one shown), or null when it may.
  refusal: () => string | null;
}

// Picks the store whose conditions or costs the tab below it edits.
export function SettingsStorePicker({ title, label, value, refusal }: Props) {
  const stores = companyStore((s) => s.view?.stores ?? []);
  const busy = companyStore((s) => s.busy);
  const screen = useContext(ScreenName);
  // Another store drops what the tab holds for the store shown, as leaving the tab does: what the store
  // refused (and, where leaving asks about it, what was typed) stays behind only if the user says so.
  const choose = async (id: number) => {
    const refused = refusal();
    if (refused !== null) {
      companyStore.setState({ error: refused });
      return;
    }
    if (screen !== null && !(await goOnWithout({ to: "screen", from: screen }, T.change.leaving.otherStore))) return;
    companyStore.setState({ settingsStore: id, error: "" });
  };
  return (
    <label className={css.row}>
      <span className={css.cardTitle}>{title}</span>
      <select className={css.select} aria-label={label} disabled={busy} value={value} onChange={(e) => void choose(Number(e.target.value))}>
        <StoreOptions stores={stores} />
      </select>
    </label>
  );
}
