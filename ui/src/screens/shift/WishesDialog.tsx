import { useEffect, useRef, useState } from "react";
import { T } from "../../dictionary";
import { errorText } from "../../frame/errorText";
import { Loaded } from "../../frame/Loaded";
import type { DayWish } from "../../frame/records";
import { minutesText, weekdayOf } from "../../frame/time";
import { monthStore, useMonthLoad } from "../../stores/monthStore";
import { staffStore, useStaffLoad } from "../../stores/staffStore";
import { Button, Modal, ModalBody, ModalFoot, ModalHead } from "./Modal";
import { readOwnTimes } from "./CellPopover";
import css from "./WishesDialog.module.css";

type Mode = "rest" | "time";

interface Target {
  staffId: number;
  staffName: string;
  dayIndex: number;
  x: number;
  y: number;
}

// What a wish cell shows: a time wish by its start, without a bare ":00".
export function wishMark(wish: DayWish | undefined): string {
  if (!wish) return T.wishes.noneMark;
  if (wish.kind === "must_rest") return T.wishes.mustMark;
  if (wish.kind === "prefer_rest") return T.wishes.preferMark;
  return minutesText(wish.fromMin).replace(/:00$/, "");
}

export function WishesDialog({ onClose }: { onClose: () => void }) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const wishes = monthStore((s) => s.wishes);
  monthStore((s) => s.calendar);
  monthStore((s) => s.store);
  monthStore((s) => s.rules);
  const staff = staffStore((s) => s.staff);
  // The cells are drawn, and take clicks, only from the month's wishes and the staff as read: a
  // cell of wishes that failed to load is no cell without a wish.
  const staffLoad = useStaffLoad();
  const monthLoad = useMonthLoad();
  const [mode, setMode] = useState<Mode>("rest");
  const [target, setTarget] = useState<Target | null>(null);
  // A rest wish the native side refused: told here, where it was clicked.
  const [error, setError] = useState<string | null>(null);
  const m = monthStore.getState();
  const days = Array.from({ length: m.days() }, (_, i) => i);
  const rows = staff.filter((s) => s.status === "active");
  const wishOf = (staffId: number, i: number) => {
    const date = m.dateOf(i);
    return wishes.find((w) => w.staffId === staffId && w.date === date);
  };

  const click = (e: React.MouseEvent<HTMLTableCellElement>, staffId: number, staffName: string, i: number) => {
    if (!m.isOpen(i)) return;
    if (mode === "rest") {
      setError(null);
      m.cycleRestWish(staffId, i).catch((e: unknown) => setError(errorText(e)));
      return;
    }
    const r = e.currentTarget.getBoundingClientRect();
    setTarget({
      staffId,
      staffName,
      dayIndex: i,
      x: Math.min(r.right + 6, window.innerWidth - 262),
      y: Math.min(r.bottom + 4, window.innerHeight - 240),
    });
  };

  return (
    <Modal onClose={onClose} onEscape={target ? () => setTarget(null) : onClose} width={Math.min(1180, days.length * 30 + 200)} screen="wishes">
      <ModalHead title={T.wishes.title + "　" + T.format.yearMonth(year, month)} onClose={onClose} />
      <ModalBody>
        <div className={css.modeRow}>
          <span className={css.modeLabel}>{T.wishes.modeLabel}</span>
          <div className={css.segments}>
            <button
              type="button"
              className={mode === "rest" ? css.segOn : css.seg}
              aria-pressed={mode === "rest"}
              onClick={() => {
                setMode("rest");
                setTarget(null);
              }}
            >
              {T.wishes.modeRest}
            </button>
            <button type="button" className={mode === "time" ? css.segOn : css.seg} aria-pressed={mode === "time"} onClick={() => setMode("time")}>
              {T.wishes.modeTime}
            </button>
          </div>
          <span className={css.how}>
            {mode === "rest"
              ? [T.wishes.restHow, T.wishes.rest1, T.wishes.rest2, T.wishes.rest3].join("　") + "／" + T.wishes.restTimeNote
              : T.wishes.timeHow}
          </span>
          <span className={css.legend}>
            <span className={css.mustMark}>{T.wishes.mustMark}</span>
            {T.wishes.legendMust}
            <span className={css.preferMark}>{T.wishes.preferMark}</span>
            {T.wishes.legendPrefer}
            <span className={css.timeMark}>{T.cell.timeMark}</span>
            {T.wishes.legendTime}
          </span>
        </div>
        {error !== null && (
          <div className={css.error} role="alert">
            {error}
          </div>
        )}
        <Loaded loads={[staffLoad, monthLoad]}>
          {() =>
            rows.length === 0 ? (
              <div className={css.empty}>{T.wishes.empty}</div>
            ) : (
              <>
                <div className={css.scroll} onScroll={() => target && setTarget(null)}>
                  <table className={css.grid}>
                    <thead>
                      <tr>
                        <th className={css.corner}>{T.table.name}</th>
                        {days.map((i) => {
                          const w = weekdayOf(year, month, i + 1);
                          return (
                            <th key={i} className={w === 6 ? css.sat : w === 0 ? css.sun : ""}>
                              <div>{i + 1}</div>
                              <div className={css.wd}>{T.format.weekdays[w]}</div>
                            </th>
                          );
                        })}
                      </tr>
                    </thead>
                    <tbody>
                      {rows.map((s) => (
                        <tr key={s.id}>
                          <th className={css.name}>{T.format.person(s.name)}</th>
                          {days.map((i) => {
                            const open = m.isOpen(i);
                            const wish = wishOf(s.id, i);
                            const style = !open ? css.closed : wish ? css[wish.kind] : css.none;
                            return (
                              <td
                                key={i}
                                data-wish={s.id + "#" + i}
                                className={`${css.cell} ${style}`}
                                title={T.format.date(month, i + 1, T.format.weekdays[weekdayOf(year, month, i + 1)])}
                                onClick={(e) => click(e, s.id, s.name, i)}
                              >
                                {open ? wishMark(wish) : T.cell.closed}
                              </td>
                            );
                          })}
                        </tr>
                      ))}
                    </tbody>
                  </table>
                </div>
                {target && (
                  <TimeWishPopover key={target.staffId + "#" + target.dayIndex} target={target} onClose={() => setTarget(null)} />
                )}
              </>
            )
          }
        </Loaded>
      </ModalBody>
      <ModalFoot>
        <Button kind="primary" onClick={onClose}>
          {T.make.close}
        </Button>
      </ModalFoot>
    </Modal>
  );
}

function TimeWishPopover({ target, onClose }: { target: Target; onClose: () => void }) {
  const m = monthStore.getState();
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const wish = m.wishOf(target.staffId, target.dayIndex);
  const [from, setFrom] = useState(wish?.kind === "time" ? minutesText(wish.fromMin) : "17:00");
  const [to, setTo] = useState(wish?.kind === "time" ? minutesText(wish.toMin) : "22:00");
  const [error, setError] = useState<string | null>(null);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (panel.current && !panel.current.contains(e.target as Node) && !(e.target as HTMLElement).closest?.("[data-wish]")) onClose();
    };
    window.addEventListener("mousedown", onDown);
    return () => window.removeEventListener("mousedown", onDown);
  }, [onClose]);

  const apply = async () => {
    const read = readOwnTimes(from, to);
    if (typeof read === "string") {
      setError(read);
      return;
    }
    try {
      await m.setTimeWish(target.staffId, target.dayIndex, read[0], read[1]);
      onClose();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const remove = async () => {
    try {
      await m.removeWish(target.staffId, target.dayIndex);
      onClose();
    } catch (e) {
      setError(errorText(e));
    }
  };

  const w = weekdayOf(year, month, target.dayIndex + 1);
  return (
    <div ref={panel} className={css.pop} style={{ left: target.x, top: target.y }} data-screen="time-wish">
      <div className={css.popHead}>{T.wishes.popTitle}</div>
      <div className={css.popWho}>
        {T.format.person(target.staffName) + "　" + T.format.date(month, target.dayIndex + 1, T.format.weekdays[w])}
      </div>
      {error && (
        <div className={css.popError} role="alert">
          {error}
        </div>
      )}
      <div className={css.quick}>
        {T.wishes.quick.map((q) => (
          <button
            key={q.label}
            type="button"
            onClick={() => {
              setFrom(q.from);
              setTo(q.to);
              setError(null);
            }}
          >
            {q.label}
          </button>
        ))}
      </div>
      <div className={css.times}>
        <input value={from} onChange={(e) => setFrom(e.target.value)} aria-label={T.cell.fromLabel} />
        <span>〜</span>
        <input value={to} onChange={(e) => setTo(e.target.value)} aria-label={T.cell.toLabel} />
      </div>
      <div className={css.popFoot}>
        {wish && (
          <button type="button" className={css.remove} onClick={() => void remove()}>
            {T.wishes.clear}
          </button>
        )}
        <span className={css.grow} />
        <button type="button" className={css.cancel} onClick={onClose}>
          {T.make.cancel}
        </button>
        <button type="button" className={css.apply} onClick={() => void apply()}>
          {T.wishes.apply}
        </button>
      </div>
    </div>
  );
}

