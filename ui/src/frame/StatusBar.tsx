import { useEffect, useRef, useState, type RefObject } from "react";
import { T } from "../dictionary";
import { workReport } from "./commands";
import { Loaded } from "./Loaded";
import type { Assignment, ShiftPattern, Staff, Store } from "./records";
import { minutesText, patternColorIndex } from "./time";
import css from "./StatusBar.module.css";
import { keyOf, useLoad } from "./useLoad";

interface Swatch {
  key: string;
  bg: string;
  ink: string;
  letter: string;
  label: string;
}

function legend(patterns: ShiftPattern[]): Swatch[] {
  return [
    ...patterns.map((p) => {
      const c = patternColorIndex(p.id);
      return {
        key: `p${p.id}`,
        bg: `var(--p${c}-bg)`,
        ink: `var(--p${c}-ink)`,
        letter: Array.from(p.name)[0] ?? "",
        label: p.name + " " + T.format.time(minutesText(p.startMin), minutesText(p.endMin)),
      };
    }),
    { key: "custom", bg: "var(--custom-bg)", ink: "var(--custom-ink)", letter: T.cell.customMark, label: T.status.customTime },
    { key: "rest", bg: "#f1f5f9", ink: "#94a3b8", letter: T.cell.rest, label: T.status.restDay },
    { key: "must", bg: "#cbd5e1", ink: "#334155", letter: T.cell.rest, label: T.wishes.legendMust },
    { key: "prefer", bg: "#eef2f7", ink: "#94a3b8", letter: T.cell.rest, label: T.wishes.legendPrefer },
    { key: "time", bg: "#dbeafe", ink: "#1e40af", letter: T.cell.timeMark, label: T.wishes.legendTime },
  ];
}

// What the planned labour cost of the month is worked out from: any change of them asks again.
export interface CostInputs {
  year: number;
  month: number;
  assignments: Assignment[];
  staff: Staff[];
  patterns: ShiftPattern[];
  store: Store | null;
}

// The planned labour cost as the native side sums it, or why it could not, with a retry. Pressing
// the sum leads on, whatever it shows.
function PlannedCost({ inputs, onCost }: { inputs: CostInputs; onCost: () => void }) {
  const { year, month, assignments, staff, patterns, store } = inputs;
  const cost = useLoad(keyOf(year, month, assignments, staff, patterns, store), () =>
    workReport(year, month, "plan").then((report) => report.cost.total),
  );
  const sum = (value: string, title: string = T.status.costHint) => (
    <button type="button" className={css.cost} title={title} onClick={onCost}>
      {T.status.plannedCost}
      {value}
    </button>
  );
  return (
    <Loaded
      loads={[cost]}
      waiting={sum(T.status.costLoading)}
      failed={(error, retry) => (
        <>
          {sum(T.status.costUnavailable, error)}
          <button type="button" className={css.retry} onClick={retry}>
            {T.loadFailed.retry}
          </button>
        </>
      )}
    >
      {(total) => sum(T.format.yen(total))}
    </Loaded>
  );
}

// Which ends of the sideways-scrolling legend hide swatches, so that the bar can fade them out
// instead of cutting a label in half. A vertical wheel moves the legend sideways.
function useLegendEnds(ref: RefObject<HTMLDivElement | null>, content: unknown) {
  const [ends, setEnds] = useState({ start: false, end: false });
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => {
      const start = el.scrollLeft > 0;
      const end = el.scrollLeft + el.clientWidth < el.scrollWidth - 1;
      setEnds((was) => (was.start === start && was.end === end ? was : { start, end }));
    };
    const wheel = (e: WheelEvent) => {
      if (e.deltaY === 0 || el.scrollWidth <= el.clientWidth) return;
      el.scrollLeft += e.deltaY;
      e.preventDefault();
    };
    measure();
    el.addEventListener("scroll", measure);
    el.addEventListener("wheel", wheel, { passive: false });
    window.addEventListener("resize", measure);
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(el);
    return () => {
      el.removeEventListener("scroll", measure);
      el.removeEventListener("wheel", wheel);
      window.removeEventListener("resize", measure);
      observer?.disconnect();
    };
  }, [ref, content]);
  return ends;
}

interface Props {
  patterns: ShiftPattern[];
  showCost: boolean;
  // While the costs are locked, their sum is not even asked for.
  locked: boolean;
  cost: CostInputs;
  onCost: () => void;
}

export function StatusBar({ patterns, showCost, locked, cost, onCost }: Props) {
  const legendRef = useRef<HTMLDivElement>(null);
  const ends = useLegendEnds(legendRef, patterns);
  return (
    <footer className={css.bar}>
      <div
        ref={legendRef}
        className={css.legend}
        data-more-start={ends.start || undefined}
        data-more-end={ends.end || undefined}
      >
        {legend(patterns).map((s) => (
          <span key={s.key} className={css.item}>
            <span className={css.swatch} style={{ background: s.bg, color: s.ink }}>
              {s.letter}
            </span>
            <span>{s.label}</span>
          </span>
        ))}
      </div>
      <span className={css.spacer} />
      {showCost &&
        (locked ? (
          <button type="button" className={css.cost} title={T.status.costHint} onClick={onCost}>
            {T.status.plannedCost}
            {T.status.locked}
          </button>
        ) : (
          <PlannedCost inputs={cost} onCost={onCost} />
        ))}
      <span className={css.hint}>{T.legend.hint}</span>
    </footer>
  );
}
