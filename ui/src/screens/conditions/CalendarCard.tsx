import { useEffect, useRef, useState } from "react";
import { T } from "../../dictionary";
import { getNeedOverride, getNeeds, saveNeedOverride } from "../../frame/commands";
import { failedLoad, loaded as readAs, LOADING, loadOf, reloading, type Load } from "../../frame/load";
import { Loaded } from "../../frame/Loaded";
import type { NeedCell, Role, ShiftPattern } from "../../frame/records";
import { RowMessage } from "../../frame/RowMessage";
import { dateWithWeekday, daysInMonth, dayLabel, weekdayOf } from "../../frame/time";
import { draftText, useDraftRows } from "../../frame/useDraftRows";
import { useOwnSave } from "../../frame/useOwnSave";
import { monthStore } from "../../stores/monthStore";
import css from "./Card.module.css";
import cal from "./CalendarCard.module.css";
import { allShownCells, cellKey, mergeEdited, putCell } from "./needCells";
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

export function CalendarCard({ roles, patterns, onSaved }: { roles: Role[]; patterns: ShiftPattern[]; onSaved: () => void }) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const calendar = monthStore((s) => s.calendar);
  // Which days open follows the store record and the rules too; kept as one text so it compares by value.
  const openDays = monthStore((s) => Array.from({ length: s.days() }, (_, i) => (s.isOpen(i) ? "1" : "0")).join(""));
  const [selected, setSelected] = useState<number | null>(null);
  const [cells, setCells] = useState<NeedCell[]>([]);
  const [edited, setEdited] = useState<Set<string>>(new Set());
  // A day's note or kind the store refused is told beside the day, and stays with it.
  const notes = useDraftRows<string, string>((day) => T.conditions.dayHeld(dateWithWeekday(day)));
  // Which date and kind the shown cells belong to; a save waits until they match the selection, and
  // cells that failed to load are told, never a grid of another day or of nobody needed.
  const [read, setRead] = useState<Load<string>>(LOADING);
  const [readAgain, setReadAgain] = useState(0);
  const { error, run } = useCardAction(onSaved);
  const shown = useRef({ cells, edited });
  shown.current = { cells, edited };

  const m = monthStore.getState();
  const date = selected === null ? null : m.dateOf(selected);
  const kind = selected === null ? "normal" : m.dayKindOf(selected);
  const savedNote = date ? (calendar.find((c) => c.date === date)?.note ?? "") : "";

  // Another month or day drops what was typed for the old one.
  useEffect(() => {
    setSelected(null);
  }, [year, month]);
  useEffect(() => {
    setEdited(new Set());
  }, [selected, year, month]);

  useEffect(() => {
    if (date === null) return;
    let live = true;
    setRead((r) => reloading(r, date + kind));
    cellsOfDay(date, kind).then(
      (got) => {
        if (!live) return;
        if (kind === "closed") {
          setEdited(new Set());
          setCells(got);
        } else setCells(mergeEdited(got, shown.current.cells, shown.current.edited));
        setRead(readAs(date + kind));
      },
      (e) => live && setRead(failedLoad(e)),
    );
    return () => {
      live = false;
    };
  }, [date, kind, patterns, readAgain]);

  // The day's headcounts typed and not saved, or refused, are held unsaved; let go, the day's stored
  // cells are read again.
  const own = useOwnSave(T.conditions.overrideHeld(date === null ? "" : dateWithWeekday(date)), date !== null && edited.size > 0, () => {
    setEdited(new Set());
    setReadAgain((n) => n + 1);
  });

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
        <button type="button" className={css.secondary} onClick={() => void monthStore.getState().goPrevMonth()}>
          {"◀ " + T.toolbar.prevMonth}
        </button>
        <h3 className={css.title}>
          {T.conditions.calendarTitle}
          {"\u3000"}
          {T.format.yearMonth(year, month)}
        </h3>
        <button type="button" className={css.secondary} onClick={() => void monthStore.getState().goNextMonth()}>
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
              onClick={() => setSelected(selected === i ? null : i)}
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
                  onEdit={(r, p, n) => {
                    setCells((c) => putCell(c, r, p, n, false));
                    setEdited((s) => new Set(s).add(cellKey(r, p)));
                  }}
                />
                <div className={css.row} style={{ marginTop: 10 }}>
                  <button
                    type="button"
                    className={css.primary}
                    onClick={() =>
                      void run(async () => {
                        await own.save(() => saveNeedOverride(date, allShownCells(roles, patterns, cells)));
                        // Stored: what was typed is the day's own now.
                        setEdited(new Set());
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
                        await own.save(() => saveNeedOverride(date, []));
                        // The day's cells are read again as any load is: a failure is told, not kept.
                        setEdited(new Set());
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
