import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { T } from "../dictionary";
import { workReport } from "./commands";
import type { Assignment, ShiftPattern, Staff, Store } from "./records";
import { minutesText, patternColorIndex } from "./time";
import css from "./StatusBar.module.css";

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

export interface CostInputs {
  year: number;
  month: number;
  locked: boolean;
  assignments: Assignment[];
  staff: Staff[];
  patterns: ShiftPattern[];
  store: Store | null;
  tab: string;
}

type CostValue = number | "unavailable";

// The planned labour cost of the month. Any change of its inputs starts over; a reply fetched for
// inputs that have since changed is never shown.
export function usePlannedCost(inputs: CostInputs): "locked" | "loading" | CostValue {
  const { year, month, locked, assignments, staff, patterns, store, tab } = inputs;
  const hasShifts = assignments.length > 0;
  const token = useMemo(
    () => ({ year, month, locked, hasShifts, assignments, staff, patterns, store, tab }),
    [year, month, locked, hasShifts, assignments, staff, patterns, store, tab],
  );
  const [result, setResult] = useState<{ token: object; value: CostValue } | null>(null);

  useEffect(() => {
    if (token.locked || !token.hasShifts || !token.store) return;
    let current = true;
    workReport(token.year, token.month, "plan").then(
      (report) => current && setResult({ token, value: report.cost.total }),
      () => current && setResult({ token, value: "unavailable" }),
    );
    return () => {
      current = false;
    };
  }, [token]);

  if (locked) return "locked";
  return result && result.token === token ? result.value : "loading";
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
  cost: ReturnType<typeof usePlannedCost>;
  onCost: () => void;
}

export function StatusBar({ patterns, showCost, cost, onCost }: Props) {
  const legendRef = useRef<HTMLDivElement>(null);
  const ends = useLegendEnds(legendRef, patterns);
  const valueText =
    cost === "locked"
      ? T.status.locked
      : cost === "loading"
        ? T.status.costLoading
        : cost === "unavailable"
          ? T.status.costUnavailable
          : T.format.yen(cost);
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
      {showCost && (
        <button type="button" className={css.cost} title={T.status.costHint} onClick={onCost}>
          {T.status.plannedCost}
          {valueText}
        </button>
      )}
      <span className={css.hint}>{T.legend.hint}</span>
    </footer>
  );
}
