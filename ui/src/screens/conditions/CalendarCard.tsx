import { useEffect, useState } from "react";
import { T } from "../../dictionary";
import { getNeedOverride, getNeeds } from "../../frame/commands";
import { failedLoad, loaded as readAs, LOADING, loadOf, reloading, type Load } from "../../frame/load";
import { Loaded } from "../../frame/Loaded";
import type { NeedCell, Role, ShiftPattern } from "../../frame/records";
import { RowMessage } from "../../frame/RowMessage";
import { dateWithWeekday, daysInMonth, dayLabel, weekdayOf } from "../../frame/time";
import { draftText, useDraftRows } from "../../frame/useDraftRows";
import { useOwnSave } from "../../frame/useOwnSave";
import { useWayOut } from "../../frame/useWayOut";
import { monthStore } from "../../stores/monthStore";
import css from "./Card.module.css";
import cal from "./CalendarCard.module.css";
import { allShownCells, mergeEdited, putCell, typedCells } from "./needCells";
import { NeedGrid } from "./NeedGrid";
import { useCardAction } from "./useCardAction";

export const CALENDAR_KINDS = ["normal", "busy", "quiet", "closed", "open"] as const;

export function dayTag(kind: string, open: boolean): string {
  if (kind !== "normal" && T.conditions.kind[kind]) return T.conditions.kind[kind];
  return open ? "" : T.conditions.dayOff;
}

// The cells a day starts from: its own override, else nobody on a closed day, else its kind's defaults.
export async function cellsOfDay(date: string, kind: string): Promise<NeedCell[]> {
  const own = await getNeedOverride(date);
  if (own.length > 0) return own;
  if (kind === "closed") return [];
  return getNeeds(kind === "open" ? "normal" : kind);
}

// The chosen day's cells as stored, and as shown with what was typed over them, for the date they
// were read for.
interface DayCells {
  date: string;
  stored: NeedCell[];
  shown: NeedCell[];
}

export function CalendarCard({ roles, patterns, onSaved }: { roles: Role[]; patterns: ShiftPattern[]; onSaved: () => void }) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const calendar = monthStore((s) => s.calendar);
  // Which days open follows the store record and the rules too; kept as one text so it compares by value.
  const openDays = monthStore((s) => Array.from({ length: s.days() }, (_, i) => (s.isOpen(i) ? "1" : "0")).join(""));
  const [selected, setSelected] = useState<number | null>(null);
  const [day, setDay] = useState<DayCells | null>(null);
  // A day's note or kind the store refused is told beside the day, and stays with it whichever day is
  // chosen; another month asks first.
  const notes = useDraftRows<string, string>((d) => T.conditions.dayHeld(dateWithWeekday(d)), "calendar");
  // Which date and kind the shown cells belong to; a save waits until they match the selection, and
  // cells that failed to load are told, never a grid of another day or of nobody needed.
  const [read, setRead] = useState<Load<string>>(LOADING);
  const [readAgain, setReadAgain] = useState(0);
  const { error, setError, run } = useCardAction(onSaved);
  // Another month, or another day, asks first about what it would drop.
  const leaveMonth = useWayOut((screen) => ({ to: "part", screen, part: "calendar" }), T.change.leaving.otherMonth);
  const leaveDay = useWayOut((screen) => ({ to: "part", screen, part: "calendar/day" }), T.change.leaving.otherDay);

  const m = monthStore.getState();
  const date = selected === null ? null : m.dateOf(selected);
  const kind = selected === null ? "normal" : m.dayKindOf(selected);
  const savedNote = date ? (calendar.find((c) => c.date === date)?.note ?? "") : "";
  const cells = day !== null && day.date === date ? day.shown : [];

  // Another month shows none of the last one's days.
  useEffect(() => {
    setSelected(null);
    setDay(null);
  }, [year, month]);

  useEffect(() => {
    if (date === null) return;
    let live = true;
    setRead((r) => reloading(r, date + kind));
    cellsOfDay(date, kind).then(
      (got) => {
        if (!live) return;
        // What was typed for the day stays over its cells read again (another kind chosen for it, a
        // pattern added): only a way that asks first drops it.
        setDay((d) => ({
          date,
          stored: got,
          shown: d !== null && d.date === date ? mergeEdited(got, d.shown, typedCells(d.shown, d.stored)) : got,
        }));
        setRead(readAs(date + kind));
      },
      (e) => live && setRead(failedLoad(e)),
    );
    return () => {
      live = false;
    };
  }, [date, kind, patterns, readAgain]);

  // The day's headcounts typed and not saved (a count typed back to the stored one is none), or
  // refused, are held unsaved, and shown on their day until stored or let go; let go, the day shows
  // its stored cells again.
  const typed = date !== null && day !== null && day.date === date && typedCells(day.shown, day.stored).size > 0;
  const own = useOwnSave(
    T.conditions.overrideHeld(date === null ? "" : dateWithWeekday(date)),
    typed,
    () => {
      setDay((d) => d && { ...d, shown: d.stored });
      setError(null);
    },
    "calendar/day",
  );

  const saveDay = (day: string, dayKind: string) => async (typed: string) => {
    await monthStore.getState().setDayKind(day, dayKind, typed);
    onSaved();
    return true as const;
  };

  const days = daysInMonth(year, month);
  const lead = weekdayOf(year, month, 1);

  return (
    <section className={css.card} aria-label={T.conditions.calendarTitle}>
      <div className={cal.head}>
        <button type="button" className={css.secondary} onClick={() => void leaveMonth(() => void monthStore.getState().goPrevMonth())}>
          {"◀ " + T.toolbar.prevMonth}
        </button>
        <h3 className={css.title}>
          {T.conditions.calendarTitle}
          {"\u3000"}
          {T.format.yearMonth(year, month)}
        </h3>
        <button type="button" className={css.secondary} onClick={() => void leaveMonth(() => void monthStore.getState().goNextMonth())}>
          {T.toolbar.nextMonth + " ▶"}
        </button>
      </div>
      <p className={css.hint}>{T.conditions.calendarHint}</p>
      <div className={cal.grid}>
        {T.format.weekdays.map((w, d) => (
          <div key={w} className={`${cal.weekday} ${d === 0 ? cal.sun : d === 6 ? cal.sat : ""}`}>
            {w}
          </div>
        ))}
        {Array.from({ length: lead }, (_, i) => (
          <div key={"b" + i} />
        ))}
        {Array.from({ length: days }, (_, i) => {
          const k = m.dayKindOf(i);
          const open = openDays[i] === "1";
          const tag = dayTag(k, open);
          const wd = (lead + i) % 7;
          return (
            <button
              key={i}
              type="button"
              aria-pressed={selected === i}
              data-kind={k}
              className={`${cal.day} ${cal[k] ?? ""} ${!open ? cal.off : ""} ${selected === i ? cal.selected : ""}`}
              onClick={() => void leaveDay(() => setSelected((s) => (s === i ? null : i)))}
            >
              <span className={wd === 0 ? cal.sun : wd === 6 ? cal.sat : ""}>{i + 1}</span>
              {tag !== "" && <span className={cal.tag}>{tag}</span>}
            </button>
          );
        })}
      </div>
      {selected !== null && date !== null && (
        <div className={css.panel} style={{ marginTop: 12 }} aria-label={dayLabel(year, month, selected)}>
          <div className={css.row}>
            <strong>{dayLabel(year, month, selected)}</strong>
            {CALENDAR_KINDS.map((k) => (
              <button
                key={k}
                type="button"
                aria-pressed={k === kind}
                className={k === kind ? `${css.segment} ${css.segmentOn}` : css.segment}
                style={{ border: "1px solid var(--line)", borderRadius: 6 }}
                onClick={() => void notes.commit(date, savedNote, saveDay(date, k))}
              >
                {T.conditions.kind[k]}
              </button>
            ))}
          </div>
          <div className={css.row}>
            <span className={css.label}>{T.conditions.memo}</span>
            <input
              className={css.input}
              style={{ width: 320 }}
              aria-label={T.conditions.memo}
              {...draftText(notes, date, savedNote, async (typed) => typed === savedNote || (await saveDay(date, kind)(typed)))}
            />
          </div>
          <RowMessage told={notes.told(date)} />
          <div className={css.label} style={{ width: "auto", margin: "6px 0" }}>
            {T.conditions.overrideTitle}
          </div>
          <Loaded loads={[{ load: loadOf(read, date + kind), retry: () => setReadAgain((n) => n + 1) }]} compact>
            {() => (
              <>
                <NeedGrid
                  roles={roles}
                  patterns={patterns}
                  cells={cells}
                  onEdit={(r, p, n) => setDay((d) => d && { ...d, shown: putCell(d.shown, r, p, n, false) })}
                />
                <div className={css.row} style={{ marginTop: 10 }}>
                  <button
                    type="button"
                    className={css.primary}
                    onClick={() =>
                      void run(async () => {
                        const sent = allShownCells(roles, patterns, cells);
                        await own.save(() => monthStore.getState().saveDayNeeds(date, sent));
                        // Stored: what was sent is the day's own now; a count typed meanwhile stays typed.
                        setDay((d) => (d !== null && d.date === date ? { ...d, stored: sent } : d));
                      })
                    }
                  >
                    {T.staffForm.save}
                  </button>
                  <button
                    type="button"
                    className={css.secondary}
                    onClick={() =>
                      void run(async () => {
                        await own.save(() => monthStore.getState().saveDayNeeds(date, []));
                        // The day's cells are read again as any load is: a failure is told, not kept;
                        // nothing typed stays over them.
                        setDay((d) => d && { ...d, shown: d.stored });
                        setReadAgain((n) => n + 1);
                      })
                    }
                  >
                    {T.conditions.resetOverride}
                  </button>
                </div>
              </>
            )}
          </Loaded>
        </div>
      )}
      {error !== null && <div className={css.error}>{error}</div>}
    </section>
  );
}
