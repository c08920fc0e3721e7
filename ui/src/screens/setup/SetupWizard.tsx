import { useEffect, useRef, useState, type ReactNode } from "react";
import { T } from "../../dictionary";
import {
  deletePattern,
  getNeeds,
  patternInUse,
  saveNeeds,
  savePattern,
  setSetupStep,
} from "../../frame/commands";
import { ModalQuestion } from "../../frame/ModalQuestion";
import { errorText } from "../../frame/errorText";
import { goOnWithout } from "../../frame/goOnWithout";
import { Loaded } from "../../frame/Loaded";
import { LoadFailed } from "../../frame/LoadFailed";
import { LeavingDropsTyped, ScreenName } from "../../frame/screenName";
import { useLoad } from "../../frame/useLoad";
import { emptyStaffInput, type ShiftPattern } from "../../frame/records";
import { hasWeekday, minutesText, toggleWeekday } from "../../frame/time";
import { useOwnSave } from "../../frame/useOwnSave";
import { monthStore, useShopLoad } from "../../stores/monthStore";
import { staffStore, useStaffLoad } from "../../stores/staffStore";
import { useRowsGoing } from "../conditions/useRowsGoing";
import { StaffEditor } from "../staff/StaffEditor";
import { checkOpeningHours, countsOfPattern, mergeNormalNeeds, typedCount } from "./setupLogic";
import { SetupPatternRows } from "./SetupPatternRow";
import css from "./SetupWizard.module.css";

export interface SetupWizardProps {
  // makeNow: ended with the button that makes the month at once.
  onDone: (makeNow: boolean) => void;
  // Leaves for the settings tab; the frame then keeps the wizard away for the rest of the run.
  onOpenSettings: () => void;
  // The program runs on a stand-in for a store it could not use: nothing entered here is kept.
  unkept?: boolean;
  // Under the head, on every step: the way to the shop's other stores, which the set-up of one of
  // them must not hide (one that cannot be written cannot be set up at all).
  storeBar?: ReactNode;
}

const STEPS = 4;
const CLOSING = 5;

const shownStep = (stored: number) => (stored === 0 ? 1 : stored);

// The set-up is the screen its refusals are told on, whatever it is drawn in; like the conditions
// it is built of, leaving it drops what was typed and never sent.
export function SetupWizard(props: SetupWizardProps) {
  return (
    <ScreenName.Provider value={T.setup.title}>
      <LeavingDropsTyped.Provider value={true}>
        <SetupSteps {...props} />
      </LeavingDropsTyped.Provider>
    </ScreenName.Provider>
  );
}

function SetupSteps({ onDone, onOpenSettings, unkept = false, storeBar = null }: SetupWizardProps) {
  const store = monthStore((s) => s.store);
  const patterns = monthStore((s) => s.patterns);
  const month = monthStore((s) => s.month);
  const staff = staffStore((s) => s.staff);
  const roles = staffStore((s) => s.roles);
  // Every step is drawn, and moves on, only from the shop and the staff as read: a list that failed
  // to load is no shop without staff or roles, and nothing is saved over what was not read.
  const shop = useShopLoad();
  const staffList = useStaffLoad();

  const [step, setStep] = useState(1);
  const [name, setName] = useState("");
  const [mask, setMask] = useState(127);
  const [fromText, setFromText] = useState("11:00");
  const [toText, setToText] = useState("23:00");
  // The counts typed, by role; the fields show them over the table's.
  const [countTexts, setCountTexts] = useState<Map<number, string>>(() => new Map());
  const [error, setError] = useState("");
  const [editorOpen, setEditorOpen] = useState(false);
  const [toDelete, setToDelete] = useState<{ pattern: ShiftPattern; inUse: number } | null>(null);
  const going = useRowsGoing<number>();
  const moving = useRef(false);
  // A step's buttons take no press while the move before is still saved and read back: a press
  // then would be dropped unseen.
  const [busy, setBusy] = useState(false);

  // The entries follow the store record each time it is read again.
  const takeStore = () => {
    if (!store) return;
    setName(store.name);
    setMask(store.openWeekdays);
    setFromText(minutesText(store.openFrom ?? 660));
    setToText(minutesText(store.openTo ?? 1380));
  };
  useEffect(() => {
    if (!store) return;
    if (store.setupStep >= 0 && store.setupStep <= CLOSING) setStep(shownStep(store.setupStep));
    takeStore();
    // Read again with the store record alone.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store]);

  // The first step saves with the move on: until then what is typed there is held unsaved, and so is
  // what the store refused.
  const firstStepTyped =
    store !== null &&
    step === 1 &&
    (name !== store.name ||
      mask !== store.openWeekdays ||
      fromText !== minutesText(store.openFrom ?? 660) ||
      toText !== minutesText(store.openTo ?? 1380));
  const firstStep = useOwnSave(T.conditions.storeTitle, firstStepTyped, () => {
    takeStore();
    setError("");
  });

  // The counts come from the table as read for the first pattern; typing wins over them. Cells
  // that failed to load are told with a retry, never as a shop that needs nobody. Without a
  // pattern there is nothing to read: the step then leads back to the patterns.
  const firstPatternId = patterns[0]?.id;
  const needs = useLoad(String(firstPatternId), () => (firstPatternId === undefined ? Promise.resolve([]) : getNeeds("normal")));

  if (!store) return null;

  const moveTo = async (target: number) => {
    if (moving.current) return;
    moving.current = true;
    setBusy(true);
    setError("");
    const forward = target > step;
    try {
      if (step === 1) {
        const hours = checkOpeningHours(fromText, toText);
        if (forward && hours.fault === "shape") return setError(T.check.timeShape);
        if (forward && hours.fault === "order") return setError(T.check.endBeforeStart);
        const kept = hours.fault === "none" ? hours : { from: store.openFrom, to: store.openTo };
        await firstStep.save(() =>
          monthStore.getState().saveStoreInfo({
            ...store,
            name: name.trim(),
            openWeekdays: mask,
            openFrom: kept.from,
            openTo: kept.to,
          }),
        );
      }
      if (step === 3 && firstPatternId !== undefined) {
        const cells = await getNeeds("normal");
        const counts = new Map(Array.from(countTexts, ([id, text]) => [id, typedCount(text)]));
        await saveNeeds("normal", mergeNormalNeeds(cells, firstPatternId, counts, roles));
      }
      // What the step holds that the store refused (a pattern's row) stays behind only if the user
      // says so.
      if (!(await goOnWithout({ to: "screen", from: T.setup.title }, forward ? T.change.leaving.stepForward : T.change.leaving.stepBack))) return;
      const stored = Math.min(CLOSING, Math.max(0, target));
      await setSetupStep(stored);
      setStep(shownStep(stored));
      await monthStore.getState().load();
    } catch (e) {
      setError(errorText(e));
    } finally {
      moving.current = false;
      setBusy(false);
    }
  };

  // The settings leave the set-up for the rest of the run: what the store refused on this step stays
  // behind only if the user says so.
  const openSettings = async () => {
    if (await goOnWithout({ to: "screen", from: T.setup.title }, T.change.leaving.settings)) onOpenSettings();
  };

  const finish = async (makeNow: boolean) => {
    setError("");
    try {
      await setSetupStep(9);
    } catch (e) {
      // The setup is not stored as finished: the closing screen stays and says why, or the next
      // start would lead through the setup again with no word of it.
      return setError(errorText(e));
    }
    onDone(makeNow);
  };

  const askDelete = async (pattern: ShiftPattern) => {
    setError("");
    if (patterns.length <= 1) return setError(T.setupExit.patternLastKeep);
    if (!going.take(pattern.id)) return;
    // The question tells the shifts the deletion changes as read: a count that could not be read is
    // told as the failure (pressing again asks again), never as none.
    let inUse: number;
    try {
      inUse = await patternInUse(pattern.id);
    } catch (e) {
      going.keep(pattern.id);
      return setError(errorText(e));
    }
    setToDelete({ pattern, inUse });
  };

  const confirmDelete = async () => {
    const target = toDelete;
    setToDelete(null);
    if (!target) return;
    try {
      await going.deleted(target.pattern.id, () => deletePattern(target.pattern.id));
      await monthStore.getState().reloadPatterns();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const keepPattern = () => {
    if (toDelete) going.keep(toDelete.pattern.id);
    setToDelete(null);
  };

  const addPattern = async () => {
    setError("");
    try {
      await savePattern({ id: null, name: T.conditions.newPattern, startMin: 540, endMin: 1020, breakMin: 45 });
      await monthStore.getState().reloadPatterns();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const activeStaff = staff.filter((s) => s.status === "active");
  const activeRoles = roles.filter((r) => r.active);
  const errorLine = error !== "" && (
    <p className={css.error} role="alert">
      {error}
    </p>
  );
  const whenRead = (draw: () => ReactNode) => (
    <Loaded
      loads={[shop, staffList]}
      failed={(error, retry, cause) => (
        <div className={css.body}>
          <LoadFailed error={error} cause={cause} onRetry={retry} />
        </div>
      )}
    >
      {draw}
    </Loaded>
  );
  // Under the head, on every step: the user reads it before entering anything.
  const unkeptNote = unkept && (
    <p className={css.unkept} role="note">
      {T.setupExit.readonlyBeforeSetup}
    </p>
  );

  if (step === CLOSING) {
    return (
      <div className={css.screen} data-screen="setup">
        <div className={css.head}>
          <span className={css.title}>{T.setup.title}</span>
        </div>
        {storeBar}
        {unkeptNote}
        {whenRead(() => (
          <>
            <div className={css.body}>
              <div className={css.ready}>
                <div className={css.readyMark} aria-hidden="true">
                  ✓
                </div>
                <h1 className={css.readyTitle}>{T.setup.readyTitle}</h1>
                <p className={css.readyText}>{T.setup.readyBody(month)}</p>
                <p className={css.readyDid}>{T.setup.readyDid(store.name, patterns.length, activeStaff.length)}</p>
                {errorLine}
              </div>
            </div>
            <div className={css.foot}>
              <button type="button" className={css.button} onClick={() => void finish(false)}>
                {T.setup.readyLater}
              </button>
              <span className={css.spacer} />
              <button type="button" className={css.primary} onClick={() => void finish(true)}>
                {T.setup.readyGo(month)}
              </button>
            </div>
          </>
        ))}
      </div>
    );
  }

  return (
    <div className={css.screen} data-screen="setup" data-step={step}>
      <div className={css.head}>
        <span className={css.title}>{T.setup.title}</span>
        <span className={css.counter}>{T.setup.step(step, STEPS)}</span>
        <span className={css.dots} aria-hidden="true">
          {[1, 2, 3, 4].map((n) => (
            <span key={n} className={n <= step ? `${css.dot} ${css.dotOn}` : css.dot} />
          ))}
        </span>
      </div>
      {storeBar}
      {unkeptNote}
      {whenRead(() => (
        <>
          <div className={css.body}>
            <div className={css.column}>
              {step === 1 && (
                <section>
                  <h1 className={css.lead}>{T.setup.s1Lead}</h1>
                  <p className={css.sub}>{T.setup.s1Sub}</p>
                  <div className={css.panel}>
                    <label className={css.fieldRow}>
                      <span className={css.label}>{T.setup.storeName}</span>
                      <input
                        className={`${css.input} ${css.nameInput}`}
                        placeholder={T.setup.storeNamePlaceholder}
                        value={name}
                        onChange={(e) => setName(e.target.value)}
                      />
                    </label>
                    <div className={css.fieldRow}>
                      <span className={css.label}>{T.setup.closedWeekdays}</span>
                      <div className={css.weekdays} role="group" aria-label={T.setup.closedWeekdays}>
                        {T.format.weekdays.map((letter, wd) => {
                          const closed = !hasWeekday(mask, wd);
                          return (
                            <button
                              key={wd}
                              type="button"
                              aria-pressed={closed}
                              className={closed ? `${css.weekday} ${css.weekdayOn}` : css.weekday}
                              onClick={() => setMask((m) => toggleWeekday(m, wd))}
                            >
                              {letter}
                            </button>
                          );
                        })}
                      </div>
                    </div>
                    <p className={css.hint}>{T.setup.closedHint}</p>
                    <div className={css.fieldRow}>
                      <span className={css.label}>{T.setup.openHours}</span>
                      <input
                        className={`${css.input} ${css.timeInput}`}
                        aria-label={T.setup.openHours + " はじまり"}
                        value={fromText}
                        onChange={(e) => setFromText(e.target.value)}
                      />
                      <span>〜</span>
                      <input
                        className={`${css.input} ${css.timeInput}`}
                        aria-label={T.setup.openHours + " おわり"}
                        value={toText}
                        onChange={(e) => setToText(e.target.value)}
                      />
                    </div>
                  </div>
                </section>
              )}
              {step === 2 && (
                <section>
                  <h1 className={css.lead}>{T.setup.s2Lead}</h1>
                  <p className={css.sub}>{T.setup.s2Sub}</p>
                  <div className={css.panel}>
                    <table className={css.patterns}>
                      <thead>
                        <tr>
                          <th>{T.conditions.colName}</th>
                          <th>{T.conditions.colFrom}</th>
                          <th>{T.conditions.colTo}</th>
                          <th>{T.conditions.colBreak}</th>
                          <th />
                        </tr>
                      </thead>
                      <tbody>
                        <SetupPatternRows patterns={patterns} onDelete={(p) => void askDelete(p)} />
                      </tbody>
                    </table>
                    <button type="button" className={css.addButton} onClick={() => void addPattern()}>
                      {T.conditions.patternAdd}
                    </button>
                  </div>
                  <p className={css.hint}>{T.setup.s2Foot}</p>
                </section>
              )}
              {step === 3 && (
                <section>
                  <h1 className={css.lead}>{T.setup.s3Lead}</h1>
                  <p className={css.sub}>{T.setup.s3Sub}</p>
                  <div className={css.panel}>
                    {firstPatternId === undefined ? (
                      <>
                        <p className={css.text}>{T.setup.needPatternFirst}</p>
                        <button type="button" className={css.addButton} disabled={busy} onClick={() => void moveTo(2)}>
                          {T.setupExit.backToPatterns}
                        </button>
                      </>
                    ) : (
                      <Loaded loads={[needs]} compact>
                        {(cells) => {
                          const stored = countsOfPattern(cells, firstPatternId);
                          return (
                            <>
                              {activeRoles.map((r) => (
                                <label key={r.id} className={css.fieldRow}>
                                  <span className={css.label}>{r.name}</span>
                                  <input
                                    className={`${css.input} ${css.countInput}`}
                                    inputMode="numeric"
                                    placeholder="0"
                                    value={countTexts.get(r.id) ?? (stored.has(r.id) ? String(stored.get(r.id)) : "")}
                                    onChange={(e) => {
                                      const text = e.target.value;
                                      setCountTexts((m) => new Map(m).set(r.id, text));
                                    }}
                                  />
                                  <span>{T.setup.s3Unit}</span>
                                </label>
                              ))}
                              <p className={css.hint}>{T.conditions.needsHint}</p>
                            </>
                          );
                        }}
                      </Loaded>
                    )}
                  </div>
                </section>
              )}
              {step === 4 && (
                <section>
                  <h1 className={css.lead}>{T.setup.s4Lead}</h1>
                  <p className={css.sub}>{T.setup.s4Sub}</p>
                  <div className={css.panel}>
                    {activeStaff.length === 0 ? (
                      <p className={css.empty}>{T.setup.s4Empty}</p>
                    ) : (
                      <ul className={css.staffList}>
                        {activeStaff.map((s) => {
                          const roleNames = s.roleIds
                            .map((id) => roles.find((r) => r.id === id)?.name)
                            .filter((n): n is string => n !== undefined);
                          return (
                            <li key={s.id} className={css.staffItem}>
                              <span className={css.staffName}>{T.format.person(s.name)}</span>
                              {roleNames.length > 0 && <span className={css.staffRoles}>{roleNames.join("・")}</span>}
                            </li>
                          );
                        })}
                      </ul>
                    )}
                    <button type="button" className={css.addButton} onClick={() => setEditorOpen(true)}>
                      {T.setup.s4Add}
                    </button>
                  </div>
                </section>
              )}
              <p className={css.anytime}>{T.setup.anytime}</p>
              {errorLine}
              <button type="button" className={css.link} onClick={() => void openSettings()}>
                {T.setupExit.openSettings}
              </button>
            </div>
          </div>
          <div className={css.foot}>
            <button type="button" className={css.button} disabled={busy} onClick={() => void moveTo(step - 1)}>
              {T.setup.back}
            </button>
            <span className={css.spacer} />
            <button type="button" className={css.button} disabled={busy} onClick={() => void moveTo(step + 1)}>
              {T.setup.skip}
            </button>
            <button type="button" className={css.primary} disabled={busy} onClick={() => void moveTo(step + 1)}>
              {T.setup.next}
            </button>
          </div>
        </>
      ))}
      {toDelete && (
        <ModalQuestion
          body={T.check.deletePattern(toDelete.pattern.name.trim() || T.conditions.newPattern, toDelete.inUse)}
          okLabel={T.confirm.delete}
          danger
          onOk={() => void confirmDelete()}
          onCancel={keepPattern}
        />
      )}
      {editorOpen && (
        <StaffEditor
          initial={emptyStaffInput}
          roles={roles}
          onSave={async (input) => {
            await staffStore.getState().save(input);
            setEditorOpen(false);
          }}
          onClose={() => setEditorOpen(false)}
          onAddRole={(roleName) => staffStore.getState().addRole(roleName)}
        />
      )}
    </div>
  );
}
