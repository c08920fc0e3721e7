import { T } from "../dictionary";
import css from "./HeaderTabs.module.css";

export type TabKey = "shift" | "staff" | "conditions" | "records" | "settings";
export const TABS: TabKey[] = ["shift", "staff", "conditions", "records", "settings"];

export function HeaderTabs({ current, onChange }: { current: TabKey; onChange: (tab: TabKey) => void }) {
  return (
    <header className={css.bar}>
      <div className={css.brand}>
        <span className={css.mark}>{T.app.mark}</span>
        <span className={css.name}>{T.app.name}</span>
      </div>
      <nav className={css.tabs} role="tablist">
        {TABS.map((tab) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={tab === current}
            className={tab === current ? `${css.tab} ${css.active}` : css.tab}
            onClick={() => onChange(tab)}
          >
            {T.nav[tab]}
          </button>
        ))}
      </nav>
    </header>
  );
}
