import { useEffect, useRef, useState, type ReactNode } from "react";
import { T } from "../../dictionary";
import { diagnoseBefore } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { ReplacingDeclined, ReplacingRefused, useWorkingOn } from "../../frame/replacing";
import { allRead, dataOf } from "../../frame/load";
import { Loaded } from "../../frame/Loaded";
import { useLoad } from "../../frame/useLoad";
import { groupFindings } from "../../stores/findingGroups";
import { monthKey, monthStore, useMonthLoad } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { staffStore, useStaffLoad } from "../../stores/staffStore";
import { findingText, orderFindings, type FindingLookups } from "./findings";
import css from "./MakeDialog.module.css";
import { Button, Modal, ModalBody, ModalFoot, ModalHead, ModalTitle } from "./Modal";
import type { Finding } from "./monthRecords";

export const MIN_WORKING_MS = 450;
export const TAKING_LONG_MS = 15000;
const LISTED = 4;

type Step = "confirm" | "working" | "done" | "error";

interface Props {
  onClose: () => void;
  onShowConcerns: () => void;
}

export function useFindingLookups(): FindingLookups {
  const staff = staffStore((s) => s.staff);
  const roles = staffStore((s) => s.roles);
  const patterns = monthStore((s) => s.patterns);
  const coverage = monthStore((s) => s.coverage);
  return { staff, roles, patterns, coverage };
}

// The needed headcount of the month's first ordinary open day that needs anyone.
export function firstNormalNeed(): number {
  const m = monthStore.getState();
  for (let i = 0; i < m.days(); i++) {
    if (m.isOpen(i) && m.dayKindOf(i) === "normal" && m.needOf(i) > 0) return m.needOf(i);
  }
  return 0;
}

// False once the dialog is gone, so an answer that comes later changes nothing.
export function useAlive() {
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );
  return alive;
}

// The wait while a month is being made; nothing closes it.
export function WorkingView({ screen, title, hint, children }: { screen: string; title: string; hint: string; children?: ReactNode }) {
  return (
    <Modal onClose={null} screen={screen}>
      <div className={css.working}>
        <ModalTitle className={css.workingTitle}>{title}</ModalTitle>
        {children}
        <div className={css.workingHint}>{hint}</div>
      </div>
    </Modal>
  );
}

// A month that could not be made: why, and below it what was known to stand in the way.
export function FailedView({
  screen,
  title,
  error,
  width,
  onClose,
  children,
}: {
  screen: string;
  title: string;
  error: string;
  width?: number;
  onClose: () => void;
  children?: ReactNode;
}) {
  return (
    <Modal onClose={onClose} width={width} screen={screen}>
      <ModalHead title={title} onClose={onClose} />
      <ModalBody>
        <div className={css.errorBox} role="alert">
          {error}
        </div>
        {children}
      </ModalBody>
      <ModalFoot>
        <Button onClick={onClose}>{T.make.close}</Button>
      </ModalFoot>
    </Modal>
  );
}

export function DoneView({
  screen,
  title,
  concerns,
  onClose,
  onShowConcerns,
}: {
  screen: string;
  title: string;
  // null: the month was made, but its concerns could not be read.
  concerns: number | null;
  onClose: () => void;
  onShowConcerns: () => void;
}) {
  // Concerns that could not be read are not none: the panel tells the failure with a retry.
  const toSee = concerns === null || concerns > 0;
  return (
    <Modal onClose={onClose} screen={screen}>
      <ModalBody>
        <div className={css.done}>
          <div className={css.doneMark} aria-hidden="true">
            ✓
          </div>
          <ModalTitle className={css.doneTitle}>{title}</ModalTitle>
          <div className={toSee ? css.doneConcerns : css.doneClean}>
            {concerns === null ? T.concerns.unread : concerns > 0 ? T.make.doneConcerns(concerns) : T.make.doneClean}
          </div>
        </div>
      </ModalBody>
      <ModalFoot>
        {toSee ? (
          <>
            <Button onClick={onClose}>{T.make.later}</Button>
            <Button
              kind="primary"
              onClick={() => {
                onClose();
                onShowConcerns();
              }}
            >
              {T.make.seeConcerns}
            </Button>
          </>
        ) : (
          <Button kind="primary" onClick={onClose}>
            {T.make.close}
          </Button>
        )}
      </ModalFoot>
    </Modal>
  );
}

export function MakeDialog({ onClose, onShowConcerns }: Props) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const wishes = monthStore((s) => s.wishes);
  monthStore((s) => s.needByDay);
  monthStore((s) => s.calendar);
  const staff = staffStore((s) => s.staff);
  const lookups = useFindingLookups();
  const [step, setStep] = useState<Step>("confirm");
  // What the dialog tells before a month is made is what was read: the staff, the month's wishes and
  // needs, and the pre-check; a part that failed is told with a retry, never counted as none.
  const staffLoad = useStaffLoad();
  const monthLoad = useMonthLoad();
  const beforeLoad = useLoad(monthKey(year, month), () => diagnoseBefore(year, month) as Promise<Finding[]>);
  // A month that could not be made lists what the pre-check found, when it was read.
  const before = dataOf(beforeLoad.load);
  const [concerns, setConcerns] = useState<number | null>(0);
  const [error, setError] = useState("");
  // The month was not made for a reason of the page's (another replacement, a change refused
  // before it), not of the month's conditions: the conditions are not blamed.
  const [refused, setRefused] = useState(false);
  const [long, setLong] = useState(false);
  const alive = useAlive();
  // While the user is asked first, the dialog is as it was pressed: nothing is being made yet.
  const working = useWorkingOn(step === "working", "make");

  const go = async () => {
    setStep("working");
    setLong(false);
    const timer = setTimeout(() => alive.current && setLong(true), TAKING_LONG_MS);
    const wait = new Promise((resolve) => setTimeout(resolve, MIN_WORKING_MS));
    try {
      const [made] = await Promise.all([shiftTableStore.getState().make(year, month), wait]);
      if (!alive.current) return;
      setConcerns(made.concerns);
      setStep("done");
    } catch (e) {
      // The user chose to stay (戻る): the dialog asks again, as it was.
      if (e instanceof ReplacingDeclined) {
        if (alive.current) setStep("confirm");
        return;
      }
      await wait;
      if (!alive.current) return;
      setError(errorText(e));
      setRefused(e instanceof ReplacingRefused);
      setStep("error");
    } finally {
      clearTimeout(timer);
    }
  };

  const closable = step === "working" ? null : onClose;
  const days = monthStore.getState().days();

  if (working) {
    return (
      <WorkingView screen="make-dialog" title={T.make.working} hint={long ? T.make.workingLong : T.make.workingHint}>
        <div className={css.dots} aria-hidden="true">
          {[0, 1, 2, 3, 4].map((i) => (
            <span key={i} style={{ animationDelay: i * 0.15 + "s" }} />
          ))}
        </div>
      </WorkingView>
    );
  }

  if (step === "done") {
    return (
      <DoneView
        screen="make-dialog"
        title={T.make.doneTitle(month)}
        concerns={concerns}
        onClose={onClose}
        onShowConcerns={onShowConcerns}
      />
    );
  }

  if (step === "error") {
    return (
      <FailedView screen="make-dialog" title={refused ? T.make.title : T.make.failedTitle} error={error} width={560} onClose={onClose}>
        {!refused && before && before.length > 0 && (
          <ul className={css.list}>
            {before.slice(0, LISTED).map((f, i) => (
              <li key={i} className={f.severity === "blocking" ? css.blocking : ""}>
                {findingText(f, lookups, 1)}
              </li>
            ))}
          </ul>
        )}
      </FailedView>
    );
  }

  return (
    <Modal onClose={closable} focusBack screen="make-dialog">
      <ModalHead title={T.make.title} onClose={onClose} />
      <ModalBody>
        <div className={css.lead}>{T.make.confirmRange(year, month, days)}</div>
        <Loaded loads={[staffLoad, monthLoad, beforeLoad]} compact>
          {(_staff, _month, read) => {
            const groups = orderFindings(groupFindings(read));
            return (
              <>
                <ul className={css.known}>
                  <li>{"・" + T.make.knownStaff(staff.filter((s) => s.status === "active").length)}</li>
                  <li>{"・" + T.make.knownWishes(wishes.filter((w) => w.kind !== "time").length)}</li>
                  <li>{"・" + T.make.knownNeed(firstNormalNeed())}</li>
                </ul>
                {groups.length > 0 && (
                  <div className={css.before}>
                    <div className={css.beforeTitle}>{T.make.beforeTitle}</div>
                    <ul className={css.list}>
                      {groups.slice(0, LISTED).map((g, i) => (
                        <li key={i} className={g.finding.severity === "blocking" ? css.blocking : ""}>
                          {findingText(g.finding, lookups, g.n)}
                        </li>
                      ))}
                    </ul>
                    {groups.length > LISTED && <div className={css.more}>{T.make.beforeMore(groups.length - LISTED)}</div>}
                  </div>
                )}
              </>
            );
          }}
        </Loaded>
        <div className={css.warn}>{T.make.willReplace}</div>
      </ModalBody>
      <ModalFoot>
        <Button wayBack onClick={onClose}>
          {T.make.cancel}
        </Button>
        {allRead(staffLoad, monthLoad, beforeLoad) && (
          <Button kind="primary" onClick={() => void go()}>
            {T.make.go}
          </Button>
        )}
      </ModalFoot>
    </Modal>
  );
}
