import { useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import { T } from "../../dictionary";
import { daySummary, replacementCandidates } from "../../frame/commands";
import { failedLoad, loaded, LOADING, type Load } from "../../frame/load";
import { Loaded } from "../../frame/Loaded";
import { dayLabel, minutesText, parseTimeText } from "../../frame/time";
import type { Duty } from "../../stores/cellDuty";
import { monthStore } from "../../stores/monthStore";
import { staffStore } from "../../stores/staffStore";
import css from "./CellPopover.module.css";
import { patternTimes } from "./duty";
import type { ReplacementCandidate } from "./monthRecords";

export interface PopoverTarget {
  staffId: number;
  staffName: string;
  dayIndex: number;
  duty: Duty | null;
  x: number;
  y: number;
}

interface Props {
  target: PopoverTarget;
  onPick: (duty: Duty, overMustRest: boolean) => void;
  onReplace: (fromStaff: number, toStaff: number, duty: Duty) => void;
  // The ✕: the user is done with the popover, a refusal it told included.
  onClose: () => void;
  // Escape or a press elsewhere: the user goes on to something else, which may not have read it.
  onAway?: () => void;
  // A change of this cell is on its way: nothing can be chosen until it answers, so that each
  // change is sent once; closing, Escape and a click elsewhere go on as ever.
  saving?: boolean;
  // Why the last change sent from here was refused: nothing of it was saved.
  refusal?: string | null;
}

type Mode = "duty" | "time" | "confirmMustRest" | "replace";

export function candidateSelectable(c: ReplacementCandidate): boolean {
  return c.available && c.canRole && c.timeOk && c.wish !== "must_rest";
}

// The first note that applies; the first four are warnings.
export function candidateNote(c: ReplacementCandidate, patternName: (id: number | null) => string): { text: string; warn: boolean } {
  const n = T.replace.note;
  if (!c.available) return { text: n.unavailable, warn: true };
  if (!c.canRole) return { text: n.noRole, warn: true };
  if (!c.timeOk) return { text: n.badTime, warn: true };
  if (c.wish === "must_rest") return { text: n.mustRest, warn: true };
  if (c.now === "working") return { text: n.working(patternName(c.nowPatternId)), warn: false };
  if (c.wish === "prefer_rest") return { text: n.preferRest, warn: false };
  if (c.runIfPlaced > c.maxConsecutive) return { text: n.longRun(c.runIfPlaced), warn: false };
  if (c.now === "rest") return { text: n.rest, warn: false };
  return { text: n.free, warn: false };
}

// The own-times check: the answer is the error text, or the two minute values.
export function readOwnTimes(from: string, to: string): string | [number, number] {
  const a = parseTimeText(from);
  const b = parseTimeText(to);
  if (a === null || b === null) return T.check.timeShape;
  if (b <= a) return T.check.endBeforeStart;
  return [a, b];
}

export function CellPopover({ target, onPick, onReplace, onClose, onAway = onClose, saving = false, refusal = null }: Props) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const patterns = monthStore((s) => s.patterns);
  const store = monthStore((s) => s.store);
  const staff = staffStore((s) => s.staff);
  const date = monthStore.getState().dateOf(target.dayIndex);
  const wish = monthStore((s) => s.wishes.find((w) => w.staffId === target.staffId && w.date === date));

  const [mode, setMode] = useState<Mode>("duty");
  const [summary, setSummary] = useState<[number, number] | null>(null);
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [timeError, setTimeError] = useState<string | null>(null);
  const [pending, setPending] = useState<Duty | null>(null);
  // The candidates as read: while on their way, or when they failed, nobody is offered, and neither
  // is it said that there is nobody.
  const [candidates, setCandidates] = useState<Load<ReplacementCandidate[]>>(LOADING);
  const [chosen, setChosen] = useState<number | null>(null);
  const [place, setPlace] = useState({ x: target.x, y: target.y });
  const panel = useRef<HTMLDivElement>(null);
  // The head names the panel: the member and the day.
  const titleId = useId();
  const modeRef = useRef(mode);
  modeRef.current = mode;

  const duty = target.duty;
  const currentPattern = duty?.kind === "pattern" ? patterns.find((p) => p.id === duty.patternId) : undefined;
  const patternName = (id: number | null) => patterns.find((p) => p.id === id)?.name ?? "";

  useEffect(() => {
    let alive = true;
    daySummary(year, month, date).then(
      (s) => alive && setSummary(s),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [year, month, date]);

  // Kept inside the window with a margin of 8 px.
  useLayoutEffect(() => {
    const box = panel.current;
    if (!box) return;
    const w = box.offsetWidth;
    const h = box.offsetHeight;
    setPlace({
      x: Math.max(8, Math.min(target.x, window.innerWidth - w - 8)),
      y: Math.max(8, Math.min(target.y, window.innerHeight - h - 8)),
    });
  }, [target.x, target.y, mode, candidates, summary]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      if (modeRef.current === "duty") onAway();
      else {
        setChosen(null);
        setMode("duty");
      }
    };
    const onDown = (e: MouseEvent) => {
      if (panel.current && !panel.current.contains(e.target as Node)) onAway();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("mousedown", onDown);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("mousedown", onDown);
    };
  }, [onAway]);

  const pick = (d: Duty) => {
    if (d.kind !== "rest" && wish?.kind === "must_rest") {
      setPending(d);
      setMode("confirmMustRest");
      return;
    }
    onPick(d, false);
  };

  const openTime = () => {
    if (duty?.kind === "custom") {
      setFrom(duty.from);
      setTo(duty.to);
    } else if (currentPattern) {
      setFrom(minutesText(currentPattern.startMin));
      setTo(minutesText(currentPattern.endMin));
    } else {
      setFrom(minutesText(store?.openFrom ?? 540));
      setTo(minutesText(store?.openTo ?? 1080));
    }
    setTimeError(null);
    setMode("time");
  };

  const applyTime = () => {
    const read = readOwnTimes(from, to);
    if (typeof read === "string") {
      setTimeError(read);
      return;
    }
    // The times are sent: what is said of them now is how the sending went.
    setTimeError(null);
    const breakMin = duty?.kind === "custom" ? duty.breakMin : (currentPattern?.breakMin ?? 0);
    pick({ kind: "custom", from: minutesText(read[0]), to: minutesText(read[1]), breakMin });
  };

  const readCandidates = () => {
    setCandidates(LOADING);
    setChosen(null);
    const roleIds = staff.find((s) => s.id === target.staffId)?.roleIds ?? [];
    if (duty?.kind !== "pattern" || duty.patternId === null) return;
    replacementCandidates(year, month, date, duty.patternId, roleIds).then(
      (list) => setCandidates(loaded((list as ReplacementCandidate[]).filter((c) => c.staffId !== target.staffId))),
      (e) => setCandidates(failedLoad(e)),
    );
  };

  const openReplace = () => {
    setMode("replace");
    readCandidates();
  };

  const nowText = () => {
    if (duty === null) return T.popover.undecided;
    if (duty.kind === "rest") return T.popover.rest;
    if (duty.kind === "custom") return T.format.time(duty.from, duty.to);
    return currentPattern ? currentPattern.name + " " + patternTimes(currentPattern) : T.cell.unknownPattern;
  };

  const dayText = dayLabel(year, month, target.dayIndex);
  const nameOf = (id: number) => staff.find((s) => s.id === id)?.name ?? "";

  let body;
  if (mode === "duty") {
    body = (
      <>
        <div className={css.now}>
          <span className={css.nowLabel}>{T.popover.now}</span>
          <span className={css.nowValue}>{nowText()}</span>
        </div>
        <div className={css.patterns}>
          {patterns.map((p) => (
            <button key={p.id} type="button" className={css.pattern} onClick={() => pick({ kind: "pattern", patternId: p.id })}>
              <span className={css.patternName}>{p.name}</span>
              <small className={css.patternTime}>{patternTimes(p)}</small>
            </button>
          ))}
        </div>
        <div className={css.actions}>
          <button type="button" className={css.action} onClick={openTime}>
            {T.popover.ownTime}
          </button>
          <button type="button" className={css.action} onClick={() => pick({ kind: "rest" })}>
            {T.popover.makeRest}
          </button>
          {duty?.kind === "pattern" && (
            <button type="button" className={css.action} onClick={openReplace}>
              {T.popover.replace}
            </button>
          )}
        </div>
        {summary && <div className={css.summary}>{T.popover.daySummary(summary[0], summary[1])}</div>}
        {wish?.kind === "must_rest" && <div className={css.wishMust}>{T.popover.wishMust}</div>}
        {wish?.kind === "prefer_rest" && <div className={css.wish}>{T.popover.wishPrefer}</div>}
        {wish?.kind === "time" && (
          <div className={css.wish}>{T.popover.wishTime(minutesText(wish.fromMin), minutesText(wish.toMin))}</div>
        )}
      </>
    );
  } else if (mode === "time") {
    body = (
      <>
        <div className={css.subTitle}>{T.popover.ownTime}</div>
        <div className={css.times}>
          <input className={css.time} value={from} placeholder="9:00" onChange={(e) => setFrom(e.target.value)} aria-label={T.cell.fromLabel} />
          <span>〜</span>
          <input className={css.time} value={to} placeholder="18:00" onChange={(e) => setTo(e.target.value)} aria-label={T.cell.toLabel} />
        </div>
        <div className={css.hint}>{T.popover.timeHint}</div>
        <div className={css.foot}>
          <button type="button" className={css.cancel} onClick={() => setMode("duty")}>
            {T.popover.back}
          </button>
          <button type="button" className={css.go} onClick={applyTime}>
            {T.popover.applyTime}
          </button>
        </div>
      </>
    );
  } else if (mode === "confirmMustRest") {
    body = (
      <>
        <div className={css.wishMust}>{T.popover.wishMust}</div>
        <div className={css.question}>{T.change.stillWork}</div>
        <div className={css.foot}>
          <button type="button" className={css.cancel} onClick={() => setMode("duty")}>
            {T.popover.back}
          </button>
          <button type="button" className={css.danger} onClick={() => pending && onPick(pending, true)}>
            {T.change.stillWorkGo}
          </button>
        </div>
      </>
    );
  } else {
    body = (
      <>
        <div className={css.subTitle}>{T.replace.title(dayText, currentPattern?.name ?? "")}</div>
        <Loaded loads={[{ load: candidates, retry: readCandidates }]} compact>
          {(list) =>
            list.length === 0 ? (
              <div className={css.hint}>{T.replace.noStaff}</div>
            ) : (
              <>
                {!list.some(candidateSelectable) && <div className={css.wishMust}>{T.replace.noneAvailable}</div>}
                <div className={css.candidates}>
                  {list.map((c) => {
                    const note = candidateNote(c, patternName);
                    return (
                      <button
                        key={c.staffId}
                        type="button"
                        disabled={!candidateSelectable(c)}
                        className={`${css.candidate} ${chosen === c.staffId ? css.chosen : ""}`}
                        onClick={() => setChosen(c.staffId)}
                      >
                        <span className={css.candidateName}>{T.format.person(nameOf(c.staffId))}</span>
                        <small className={note.warn ? css.noteWarn : css.note}>{note.text}</small>
                      </button>
                    );
                  })}
                </div>
              </>
            )
          }
        </Loaded>
        <div className={css.foot}>
          <button
            type="button"
            className={css.cancel}
            onClick={() => {
              setChosen(null);
              setMode("duty");
            }}
          >
            {T.replace.cancel}
          </button>
          <button
            type="button"
            className={css.go}
            disabled={chosen === null || duty === null}
            onClick={() => chosen !== null && duty !== null && onReplace(target.staffId, chosen, duty)}
          >
            {T.replace.choose}
          </button>
        </div>
      </>
    );
  }

  // One line at the top of every mode: the change on its way, a time typed in a wrong form, or why
  // the last change was not saved.
  let said = null;
  if (saving) {
    said = (
      <div className={css.saving} role="status">
        {T.change.saving}
      </div>
    );
  } else if (mode === "time" && timeError) {
    said = (
      <div className={css.error} role="alert">
        {timeError}
      </div>
    );
  } else if (refusal !== null) {
    said = (
      <div className={css.error} role="alert">
        <div>{T.change.notSaved}</div>
        <div className={css.reason}>{refusal}</div>
      </div>
    );
  }

  return (
    <div ref={panel} className={css.panel} style={{ left: place.x, top: place.y }} role="dialog" aria-labelledby={titleId + "who " + titleId + "day"} data-screen="cell-popover">
      <div className={css.head}>
        <span id={titleId + "who"} className={css.who}>
          {T.format.person(target.staffName)}
        </span>
        <span id={titleId + "day"} className={css.day}>
          {"　" + dayText}
        </span>
        <button type="button" className={css.close} onClick={onClose} aria-label={T.confirm.close}>
          ✕
        </button>
      </div>
      <div className={css.body}>
        {said}
        <fieldset className={css.fields} disabled={saving}>
          {body}
        </fieldset>
      </div>
    </div>
  );
}
