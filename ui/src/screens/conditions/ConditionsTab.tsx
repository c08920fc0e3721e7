import { useEffect, useState } from "react";
import { T } from "../../dictionary";
import { Loaded } from "../../frame/Loaded";
import { LeavingDropsTyped } from "../../frame/screenName";
import { conditionsChanged, monthStore, useMonthLoad, useShopLoad } from "../../stores/monthStore";
import { staffStore, useStaffLoad } from "../../stores/staffStore";
import { CalendarCard } from "./CalendarCard";
import css from "./ConditionsTab.module.css";
import { CoverageCard } from "./CoverageCard";
import { DayNeedsCard } from "./DayNeedsCard";
import { PatternTableCard } from "./PatternTableCard";
import { RoleTableCard } from "./RoleTableCard";
import { SchedulingRulesCard } from "./rules/SchedulingRulesCard";
import { StoreInfoCard } from "./StoreInfoCard";

export const CONDITIONS_TOAST_MS = 1600;

export function ConditionsTab() {
  const store = monthStore((s) => s.store);
  const patterns = monthStore((s) => s.patterns);
  const coverage = monthStore((s) => s.coverage);
  const roles = staffStore((s) => s.roles);
  const staffLoaded = staffStore((s) => s.loaded);
  const [toast, setToast] = useState<string | null>(null);
  const shop = useShopLoad();
  const staff = useStaffLoad();
  const month = useMonthLoad();

  useEffect(() => {
    if (!monthStore.getState().loaded) void monthStore.getState().load();
    if (!staffLoaded && !staffStore.getState().loading) void staffStore.getState().load();
  }, [staffLoaded]);

  useEffect(() => {
    if (toast === null) return;
    const timer = setTimeout(() => setToast(null), CONDITIONS_TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  // Each save shows the toast afresh, even when the text is the same; what is drawn from the
  // conditions elsewhere is read again.
  const saved = () => {
    conditionsChanged();
    setToast(null);
    setTimeout(() => setToast(T.conditions.saved), 0);
  };

  // Leaving the shop's conditions drops what was typed on its cards and never sent, unasked, as it
  // always has; what the store refused is asked about. So also where company mode draws this screen.
  return (
    <LeavingDropsTyped.Provider value={true}>
      <div className={css.screen} data-screen="conditions">
        <div className={css.column}>
          {/* The shop's conditions are edited only from what was read of them; the calendar also
              needs the month's days as read. */}
          <Loaded loads={[shop, staff]}>
            {() =>
              store && (
                <>
                  <p className={css.intro}>{T.conditions.intro}</p>
                  <StoreInfoCard key={JSON.stringify(store)} store={store} onSaved={saved} />
                  <PatternTableCard patterns={patterns} onSaved={saved} />
                  <SchedulingRulesCard />
                  <RoleTableCard roles={roles} onSaved={saved} />
                  <DayNeedsCard roles={roles} patterns={patterns} onSaved={saved} />
                  <CoverageCard coverage={coverage} roles={roles} onSaved={saved} />
                  <Loaded loads={[month]}>{() => <CalendarCard roles={roles} patterns={patterns} onSaved={saved} />}</Loaded>
                </>
              )
            }
          </Loaded>
        </div>
        {toast !== null && (
          <div className={css.toast} role="status">
            {toast}
          </div>
        )}
      </div>
    </LeavingDropsTyped.Provider>
  );
}
