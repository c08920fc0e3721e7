import { useEffect, useState } from "react";
import { CT } from "../../../dictionary/company";
import { allRead } from "../../../frame/load";
import { Loaded } from "../../../frame/Loaded";
import { LoadFailed } from "../../../frame/LoadFailed";
import { ScreenName } from "../../../frame/screenName";
import { useUnsavedNow, type Held } from "../../../frame/unsaved";
import { monthStore } from "../../../stores/monthStore";
import { BackupsCard } from "../../store/BackupsCard";
import { AddStoreDialog } from "./AddStoreDialog";
import css from "../CompanyScreen.module.css";
import {
  companyStore,
  heldOn,
  installInterceptor,
  loadConditionsData,
  loadWithBusy,
  moveMonth,
  removeInterceptor,
  resetCompany,
  runOp,
  showManual,
  switchTab,
  TABS,
  useCompanyViewLoad,
  type CompanyTab,
} from "../companyStore";
import { CompanyConditionsTab } from "../settings/CompanyConditionsTab";
import { CompanyRecordsTab } from "../records/CompanyRecordsTab";
import { CompanyStaffTab } from "../people/CompanyStaffTab";
import { ConfirmOp, type PendingOp } from "./ConfirmOp";
import { DutyBoard } from "../board/DutyBoard";
import { HelpTab } from "../help/HelpTab";
import { IssuesTab } from "./IssuesTab";
import { JinjerDialog } from "../output/JinjerDialog";
import { PlanningTab } from "../planning/PlanningTab";
import { PrintDialog } from "../output/PrintDialog";
import { CompanySettingsTab } from "../settings/CompanySettingsTab";
import { Message } from "../Message";

const F = CT.frame;
const BOARD_TABS: CompanyTab[] = ["stores", "people", "issues"];
const UNDO_TABS: CompanyTab[] = ["stores", "people", "issues", "records"];

// The line at the foot tells what the tab shown holds unsaved, as it changes.
function footerText(busy: boolean, held: readonly Held[]): { text: string; warn: boolean } {
  if (busy) return { text: F.footBusy, warn: false };
  if (heldOn(held, "help")) return { text: F.footHelp, warn: true };
  if (heldOn(held, "planning")) return { text: F.footPlanning, warn: true };
  if (heldOn(held, "settings")) return { text: F.footCost, warn: true };
  return { text: F.footSaved, warn: false };
}

function Loading() {
  const viewLoad = useCompanyViewLoad();
  return (
    <div className={css.screen} data-screen="company">
      <header className={css.header}>
        <span className={css.brand}>{F.product}</span>
      </header>
      <div className={css.loading}>
        <Loaded
          loads={[viewLoad]}
          waiting={<p>{F.loading}</p>}
          failed={(error, retry, cause) => (
            <div className={css.loadingColumn}>
              <LoadFailed error={error} cause={cause} onRetry={retry} />
              {/* Nothing of the company could be read: the copies stay at hand. */}
              <BackupsCard />
            </div>
          )}
        >
          {() => <p>{F.loading}</p>}
        </Loaded>
      </div>
    </div>
  );
}

export function CompanyScreen() {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const state = companyStore();
  const { view, tab, busy, error, notice, selected, settingsStore } = state;
  const held = useUnsavedNow();
  const [pending, setPending] = useState<PendingOp | null>(null);
  const [adding, setAdding] = useState(false);
  const [printing, setPrinting] = useState(false);
  const [jinjer, setJinjer] = useState(false);
  const viewLoad = useCompanyViewLoad();
  const viewRead = viewLoad.load.kind === "loaded";

  useEffect(() => {
    resetCompany();
    return () => {
      removeInterceptor();
      resetCompany();
    };
  }, []);

  useEffect(() => {
    void loadWithBusy();
  }, [year, month]);

  useEffect(() => {
    installInterceptor();
  }, [settingsStore, year, month]);

  const hasView = view !== null;
  useEffect(() => {
    if (tab === "conditions" && hasView) void loadConditionsData();
  }, [tab, hasView, settingsStore, year, month]);

  if (!view) return <Loading />;

  const noStores = selected.length === 0;
  const issueCount = view.issues.length;
  const foot = footerText(busy, held);
  const newest = view.history[0];

  const toggleStore = (id: number, on: boolean) =>
    companyStore.setState((s) => ({
      selected: on ? view.stores.map((st) => st.id).filter((x) => x === id || s.selected.includes(x)) : s.selected.filter((x) => x !== id),
    }));

  const runLock = (locked: boolean) => void runOp("lock_month", { storeIds: selected, locked }).catch(() => undefined);

  return (
    <div className={css.screen} data-screen="company">
      <header className={css.header}>
        <span className={css.brand}>
          {F.product}
          <span className={css.badge}>{F.badge}</span>
        </span>
        <nav className={css.tabs}>
          {TABS.map((key) => (
            <button
              key={key}
              type="button"
              className={css.tab}
              disabled={busy}
              aria-current={key === tab ? "page" : undefined}
              onClick={() => void switchTab(key)}
            >
              {F.tabs[key] + (key === "issues" && viewRead && issueCount > 0 ? " " + issueCount : "")}
            </button>
          ))}
        </nav>
        <button type="button" className={css.help} aria-label={F.helpLabel} title={F.helpTitle} onClick={() => void showManual()}>
          {F.helpButton}
        </button>
      </header>

      <div className={css.toolbar}>
        <div className={css.monthNav}>
          <button type="button" className={css.arrow} aria-label={F.prevMonth} onClick={() => void moveMonth(-1)}>
            ‹
          </button>
          <span>{F.monthText(year, month)}</span>
          <button type="button" className={css.arrow} aria-label={F.nextMonth} onClick={() => void moveMonth(1)}>
            ›
          </button>
        </div>
        <span className={css.spacer} />
        {/* What acts on the month shown is offered only from its view as read. */}
        {allRead(viewLoad) && (
          <>
            {UNDO_TABS.includes(tab) && (
              <button
                type="button"
                className={css.tool}
                disabled={busy || !newest}
                onClick={() => newest && setPending({ title: F.undoTitle, body: F.undoBody(newest.label), op: "undo", payload: { id: newest.id } })}
              >
                {F.undo}
              </button>
            )}
            {BOARD_TABS.includes(tab) && (
              <>
                <button
                  type="button"
                  className={css.tool}
                  disabled={busy || noStores}
                  onClick={() => setPending({ title: F.carryTitle, body: F.carryBody, op: "carry", payload: { storeIds: selected } })}
                >
                  {F.carry}
                </button>
                <button type="button" className={css.tool} disabled={busy || noStores} onClick={() => setJinjer(true)}>
                  {F.jinjer}
                </button>
                <button type="button" className={css.tool} disabled={busy || noStores} onClick={() => setPrinting(true)}>
                  {F.print}
                </button>
                <button
                  type="button"
                  className={css.toolPrimary}
                  disabled={busy || noStores}
                  onClick={() =>
                    setPending({ title: F.generateTitle, body: F.generateBody, op: "generate", payload: { storeIds: selected } })
                  }
                >
                  {busy ? F.working : F.generate}
                </button>
              </>
            )}
          </>
        )}
      </div>

      <main className={css.main}>
        <Message text={error} className={css.error} role="alert" />
        <Message text={notice} className={css.notice} role="status" />
        {/* Each tab is the screen its refusals are told on. */}
        <ScreenName.Provider value={F.tabs[tab]}>
          <Loaded loads={[viewLoad]}>
            {() => (
              <>
                {UNDO_TABS.includes(tab) && (
                  <section className={css.card} aria-label={tab === "records" ? F.storesCardRecords : F.storesCard}>
                    <h2 className={css.cardTitle}>{tab === "records" ? F.storesCardRecords : F.storesCard}</h2>
                    <div className={css.storeChecks}>
                      {view.stores.map((st) => (
                        <label key={st.id} className={css.storeCheck}>
                          <input
                            type="checkbox"
                            checked={selected.includes(st.id)}
                            disabled={busy}
                            onChange={(e) => toggleStore(st.id, e.target.checked)}
                          />
                          {st.name}
                        </label>
                      ))}
                      <button type="button" className={css.linkButton} disabled={busy} onClick={() => setAdding(true)}>
                        {F.addStore}
                      </button>
                    </div>
                  </section>
                )}

                {(tab === "stores" || tab === "people") && (
                  <>
                    <DutyBoard layout={tab} />
                    <details className={css.fold}>
                      <summary>{F.lockCard}</summary>
                      <div className={css.foldBody}>
                        <p className={css.hint}>{F.lockHint}</p>
                        <div className={css.row}>
                          <button type="button" className={css.button} disabled={busy || noStores} onClick={() => runLock(true)}>
                            {F.lockMonth}
                          </button>
                          <button type="button" className={css.button} disabled={busy || noStores} onClick={() => runLock(false)}>
                            {F.unlockMonth}
                          </button>
                        </div>
                      </div>
                    </details>
                  </>
                )}
                {tab === "records" && <CompanyRecordsTab />}
                {tab === "staff" && <CompanyStaffTab />}
                {tab === "help" && <HelpTab />}
                {tab === "planning" && <PlanningTab />}
                {tab === "conditions" && <CompanyConditionsTab onAddStore={() => setAdding(true)} />}
                {tab === "issues" && <IssuesTab />}
                {tab === "settings" && <CompanySettingsTab />}
              </>
            )}
          </Loaded>
        </ScreenName.Provider>
      </main>

      <footer className={css.footer}>
        <span className={foot.warn ? css.footerDirty : undefined}>{foot.text}</span>
        <span>{F.footTail}</span>
      </footer>

      {allRead(viewLoad) && (
        // Opened from the tab shown, they tell on it what they hold.
        <ScreenName.Provider value={F.tabs[tab]}>
          {pending && <ConfirmOp pending={pending} onClose={() => setPending(null)} />}
          {adding && <AddStoreDialog onClose={() => setAdding(false)} />}
          {printing && <PrintDialog onClose={() => setPrinting(false)} />}
          {jinjer && <JinjerDialog onClose={() => setJinjer(false)} />}
        </ScreenName.Provider>
      )}
    </div>
  );
}
