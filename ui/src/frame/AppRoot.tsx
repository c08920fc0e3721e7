import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { T } from "../dictionary";
import { CompanyScreen } from "../screens/company/frame/CompanyScreen";
import { ConditionsTab } from "../screens/conditions/ConditionsTab";
import { RecordsTab } from "../screens/records/RecordsTab";
import { SettingsScreen } from "../screens/settings/SettingsScreen";
import { SetupWizard } from "../screens/setup/SetupWizard";
import { ShiftDialogs, type ShiftDialog } from "../screens/shift/ShiftDialogs";
import { ShiftGrid } from "../screens/shift/ShiftGrid";
import { ShiftToolbar } from "../screens/shift/ShiftToolbar";
import { StaffTab } from "../screens/staff/StaffTab";
import { takeSaidBeforeReload } from "./pageReload";
import { StoreSwitcher } from "../screens/store/StoreSwitcher";
import { monthKey, monthStore, onConditionsChanged, onPatternsVanished, useShopLoad } from "../stores/monthStore";
import { recordsStore } from "../stores/recordsStore";
import { concernLines, monthPatternsVanished, shiftTableStore, useShiftsLoad } from "../stores/shiftTableStore";
import { onStaffChanged, staffStore, useStaffLoad } from "../stores/staffStore";
import css from "./AppRoot.module.css";
import { Banner, BannerAction, BannerLater, BannerText, ErrorBar } from "./Banner";
import { companyStatus, startupTrouble, updateState } from "./commands";
import { useWorkingOn } from "./replacing";
import { useWayOut } from "./useWayOut";
import { HeaderTabs, type TabKey } from "./HeaderTabs";
import { ScreenName } from "./screenName";
import { failedLoad, loaded, LOADING, type Load } from "./load";
import { Loaded } from "./Loaded";
import { StatusBar } from "./StatusBar";
import { Toast } from "./Toast";
import type { UpdateState } from "./records";
import { TroubleScreen } from "./TroubleScreen";
import { checkForUpdate, installUpdate } from "./update";
import { UpdateOverlay } from "./UpdateOverlay";

// Followed by what failed, in the failure's own words: a disk that cannot be read is not helped by
// the copies, a damaged store's own sentence leads to them.
export const COMPANY_STATUS_FAILED = "複数店舗の状態を確認できません。";
export const CHECKING_DATA = "データを確認しています…";
export const AUTO_UPDATE_DELAY_MS = 4000;

const NO_DIALOGS: Record<ShiftDialog, boolean> = {
  wishes: false,
  make: false,
  carry: false,
  pin: false,
  concerns: false,
  savePrint: false,
  copies: false,
};

// The month store tells of deleted shift patterns and changed conditions without knowing who keeps
// the saved shifts, and the staff store of changed people without knowing whose concerns name them;
// the app is put together here, so the stores are joined here, once, before anything can be shown.
onPatternsVanished(monthPatternsVanished);
const concernsReadAgain = () => {
  const { year, month } = monthStore.getState();
  void shiftTableStore.getState().refreshConcerns(year, month);
};
onStaffChanged(concernsReadAgain);
onConditionsChanged(concernsReadAgain);

function loadStores() {
  void staffStore.getState().load();
  void monthStore.getState().load();
}

// Everything the page reads at its start but the trouble: whether company mode is on (answered to
// `setCompany`), the staff, the shop and the month with its saved shifts.
function readStart(setCompany: (load: Load<boolean>) => void) {
  setCompany(LOADING);
  companyStatus().then(
    (status) => setCompany(loaded((status as { enabled?: unknown } | null)?.enabled === true)),
    (e) => setCompany(failedLoad(e)),
  );
  loadStores();
  const { year, month } = monthStore.getState();
  void shiftTableStore.getState().load(year, month);
}

// Runs once at start: a newer version already found is installed unless the user has begun to
// work, in which case only the banner offers it. An installation whose program was not started
// anew (the page is still here to hear "ok") says so in the banner.
function useAutoUpdate(setBanner: (v: string) => void, setLater: (v: boolean) => void, setInstalling: (v: boolean) => void) {
  useEffect(() => {
    let alive = true;
    let pressed = false;
    const mark = () => {
      pressed = true;
    };
    window.addEventListener("keydown", mark, true);
    window.addEventListener("pointerdown", mark, true);
    const timer = setTimeout(async () => {
      let state: UpdateState;
      try {
        state = await updateState();
      } catch {
        return;
      }
      if (!alive) return;
      let version = state.found ?? "";
      if (version === "") {
        if (!state.shouldCheck) return;
        const found = await checkForUpdate();
        if (!alive || found.kind !== "found") return;
        version = found.version;
      }
      if (pressed) {
        setBanner(T.update.found(version));
        return;
      }
      setInstalling(true);
      const result = await installUpdate();
      if (!alive) return;
      setInstalling(false);
      setBanner(result === "ok" ? T.update.notRestarted : T.update.found(version));
      setLater(false);
    }, AUTO_UPDATE_DELAY_MS);
    return () => {
      alive = false;
      clearTimeout(timer);
      window.removeEventListener("keydown", mark, true);
      window.removeEventListener("pointerdown", mark, true);
    };
  }, [setBanner, setLater, setInstalling]);
}

// Re-renders when a PIN unlock runs out, so that the costs lock again by themselves.
function useLocked(costLocked: boolean): boolean {
  const unlockedUntil = recordsStore((s) => s.unlockedUntil);
  const [, tick] = useState(0);
  const now = Date.now();
  useEffect(() => {
    if (unlockedUntil <= Date.now()) return;
    const timer = setTimeout(() => tick((n) => n + 1), unlockedUntil - Date.now() + 10);
    return () => clearTimeout(timer);
  }, [unlockedUntil]);
  return costLocked && now >= unlockedUntil;
}

export function AppRoot() {
  const [company, setCompany] = useState<Load<boolean>>(LOADING);
  const [tab, setTab] = useState<TabKey>("shift");
  const [dialogs, setDialogs] = useState(NO_DIALOGS);
  const [trouble, setTrouble] = useState<string | null>(null);
  // What start-up found, kept once the trouble screen has been dismissed.
  const [troubleFound, setTroubleFound] = useState<string | null>(null);
  const [troubleAsked, setTroubleAsked] = useState(false);
  // Why the page started over, when it was told before the reload (a restore that failed).
  const [saidBeforeReload, setSaidBeforeReload] = useState<string | null>(null);
  const [leftForSettings, setLeftForSettings] = useState(false);
  const [bannerText, setBannerText] = useState("");
  const [later, setLater] = useState(false);
  const [installingPressed, setInstalling] = useState(false);
  // While the user is asked first, nothing is being installed yet.
  const installing = useWorkingOn(installingPressed, "update");

  const month = monthStore();
  const staff = staffStore();
  const shifts = shiftTableStore();
  const staffLoad = useStaffLoad();
  const shopLoad = useShopLoad();
  const shiftsLoad = useShiftsLoad();

  // Reading the start again brings back all that a failed start hid, the tabs included.
  const retryStart = useCallback(() => readStart(setCompany), []);

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    setSaidBeforeReload(takeSaidBeforeReload());
    readStart(setCompany);
    startupTrouble().then(
      (t) => {
        setTrouble(t ?? null);
        setTroubleFound(t ?? null);
        setTroubleAsked(true);
      },
      () => setTroubleAsked(true),
    );
  }, []);

  // The saved shifts follow the month on screen.
  useEffect(
    () =>
      monthStore.subscribe((state, prev) => {
        if (state.year !== prev.year || state.month !== prev.month) {
          void shiftTableStore.getState().load(state.year, state.month);
        }
      }),
    [],
  );

  useAutoUpdate(setBannerText, setLater, setInstalling);

  const openDialog = useCallback((d: ShiftDialog) => setDialogs((s) => ({ ...s, [d]: true })), []);
  const closeDialog = useCallback((d: ShiftDialog) => setDialogs((s) => ({ ...s, [d]: false })), []);
  // Leaving a tab drops what its screen holds: what it holds stays behind only if the user says so.
  const leaveTab = useWayOut(() => ({ to: "screen", from: T.nav[tab] }), T.change.leaving.tab);
  const changeTab = (next: TabKey) => void leaveTab(() => setTab(next), next === tab);
  const goSettings = useCallback(() => {
    setLeftForSettings(true);
    setTab("settings");
  }, []);
  const dismissTrouble = useCallback(() => setTrouble(null), []);

  const locked = useLocked(month.store?.costLocked === true);

  const shownTrouble = tab === "settings" ? null : trouble;

  if (shownTrouble) {
    const screen = <TroubleScreen trouble={shownTrouble} onDismiss={dismissTrouble} onGoSettings={goSettings} />;
    if (saidBeforeReload === null) return screen;
    return (
      <div className={css.shell}>
        <ErrorBar text={saidBeforeReload} />
        <div className={css.pane}>{screen}</div>
      </div>
    );
  }
  // Which frame to show is known only once company mode is: until then a wait, and a failure keeps
  // the settings below it, so that a copy can still be restored.
  if (company.kind !== "loaded" || company.data) {
    return (
      <Loaded
        loads={[{ load: company, retry: retryStart }]}
        waiting={<div className={css.checking}>{CHECKING_DATA}</div>}
        failed={(error, retry) => (
          <div className={css.shell}>
            <ErrorBar text={COMPANY_STATUS_FAILED + error} onRetry={retry} />
            <SettingsScreen onRetry={retry} />
          </div>
        )}
      >
        {() => (
          <>
            {saidBeforeReload !== null && <ErrorBar text={saidBeforeReload} />}
            <CompanyScreen />
          </>
        )}
      </Loaded>
    );
  }
  if (month.loaded && month.store && month.store.setupStep < 9 && troubleAsked && !leftForSettings) {
    return (
      <SetupWizard
        onDone={(makeNow) => {
          loadStores();
          if (makeNow) openDialog("make");
        }}
        onOpenSettings={goSettings}
        unkept={troubleFound === "readonly"}
        storeBar={<StoreSwitcher disabled={false} onlyWithOthers />}
      />
    );
  }

  const switcherDisabled =
    tab !== "shift" ||
    !month.loaded ||
    dialogs.wishes ||
    dialogs.make ||
    dialogs.carry ||
    dialogs.pin ||
    dialogs.concerns ||
    dialogs.savePrint;
  const errorBar = staff.error ?? month.error;
  const hasShifts = shifts.assignments.length > 0;

  let guidance: ReactNode = null;
  if (staffLoad.load.kind === "loaded" && shopLoad.load.kind === "loaded") {
    if (!staff.staff.some((s) => s.status === "active")) {
      guidance = (
        <Banner>
          <BannerText>{T.banner.noStaff}</BannerText>
          <BannerAction onClick={() => setTab("staff")}>{T.staff.add}</BannerAction>
        </Banner>
      );
    } else if (shiftsLoad.load.kind === "loaded" && !hasShifts) {
      guidance = (
        <Banner>
          <BannerText>{T.banner.notMadeYet(month.month)}</BannerText>
          <BannerAction onClick={() => openDialog("make")}>{T.banner.makeNow}</BannerAction>
        </Banner>
      );
    }
  }

  // Each tab is the screen its refusals are told on.
  return (
    <ScreenName.Provider value={T.nav[tab]}>
      <div className={css.shell}>
        {installing && <UpdateOverlay />}
        <HeaderTabs current={tab} onChange={(next) => void changeTab(next)} />
        <StoreSwitcher disabled={switcherDisabled} />
        {saidBeforeReload !== null && <ErrorBar text={saidBeforeReload} />}
        {errorBar && <ErrorBar text={errorBar} />}
        {tab === "shift" && (
          <div className={css.pane}>
            <ShiftToolbar
              concerns={concernLines(shifts, monthKey(month.year, month.month))}
              canUndo={shifts.undoStack.length > 0}
              onOpenWishes={() => openDialog("wishes")}
              onMakeShift={() => openDialog("make")}
              onCarry={() => openDialog("carry")}
              onOpenConcerns={() => openDialog("concerns")}
              onOpenBackups={() => openDialog("copies")}
              onSavePrint={() => openDialog("savePrint")}
              onUndo={() => {
                // The store tells how the undo went, with its month.
                shiftTableStore
                  .getState()
                  .undo(month.year, month.month)
                  .catch(() => undefined);
              }}
            />
            {bannerText !== "" && !later && (
              <Banner>
                <BannerText>{bannerText}</BannerText>
                <BannerAction onClick={() => setTab("settings")}>{T.update.title}</BannerAction>
                <BannerLater onClick={() => setLater(true)}>{T.update.later}</BannerLater>
              </Banner>
            )}
            {guidance}
            <ShiftGrid />
            {/* The legend is the shop's patterns as read; the table above tells a failure. */}
            <Loaded loads={[shopLoad]} failed={() => null} waiting={null}>
              {() => (
                <StatusBar
                  patterns={month.patterns}
                  showCost={hasShifts}
                  locked={locked}
                  cost={{
                    year: month.year,
                    month: month.month,
                    assignments: shifts.assignments,
                    staff: staff.staff,
                    patterns: month.patterns,
                    store: month.store,
                  }}
                  onCost={() => (locked ? openDialog("pin") : setTab("records"))}
                />
              )}
            </Loaded>
          </div>
        )}
        {tab === "staff" && <StaffTab />}
        {tab === "conditions" && <ConditionsTab />}
        {tab === "records" && <RecordsTab />}
        {tab === "settings" && <SettingsScreen />}
        <ShiftDialogs
          open={dialogs}
          close={closeDialog}
          openDialog={openDialog}
          onPinUnlocked={() => {
            closeDialog("pin");
            setTab("records");
          }}
        />
        <Toast />
      </div>
    </ScreenName.Provider>
  );
}
