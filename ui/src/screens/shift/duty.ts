import { T } from "../../dictionary";
import type { DayWish, ShiftPattern } from "../../frame/records";
import { minutesText, parseTimeText, patternColorIndex } from "../../frame/time";
import type { Duty } from "../../stores/cellDuty";

export function patternTimes(p: ShiftPattern): string {
  return T.format.time(minutesText(p.startMin), minutesText(p.endMin));
}

export type CellStyle =
  | "closed"
  | "rest"
  | "custom"
  | "p1"
  | "p2"
  | "p3"
  | "mustRest"
  | "preferRest"
  | "timeWish"
  | "undecided";

export interface CellLook {
  style: CellStyle;
  text: string;
  tip: string;
}

export function cellLook(open: boolean, duty: Duty | null, wish: DayWish | undefined, patterns: ShiftPattern[]): CellLook {
  if (!open) return { style: "closed", text: T.cell.closed, tip: "" };
  if (duty?.kind === "rest") return { style: "rest", text: T.cell.rest, tip: "" };
  if (duty?.kind === "custom") return { style: "custom", text: T.cell.customMark, tip: T.format.time(duty.from, duty.to) };
  if (duty?.kind === "pattern") {
    const p = patterns.find((q) => q.id === duty.patternId);
    const style = duty.patternId === null ? "p3" : (`p${patternColorIndex(duty.patternId)}` as CellStyle);
    if (!p) return { style, text: T.cell.unknownPattern, tip: "" };
    return { style, text: Array.from(p.name)[0] ?? "", tip: p.name + " " + patternTimes(p) };
  }
  if (wish?.kind === "must_rest") return { style: "mustRest", text: T.cell.rest, tip: T.wishes.legendMust };
  if (wish?.kind === "prefer_rest") return { style: "preferRest", text: T.cell.rest, tip: T.wishes.legendPrefer };
  if (wish?.kind === "time") {
    return {
      style: "timeWish",
      text: T.cell.timeMark,
      tip: T.wishes.legendTime + " " + T.format.time(minutesText(wish.fromMin), minutesText(wish.toMin)),
    };
  }
  return { style: "undecided", text: "", tip: "" };
}

export function isWorking(duty: Duty | null): boolean {
  return duty !== null && duty.kind !== "rest";
}

// Hours of one working duty; an unreadable time or a gone pattern counts nothing.
export function dutyHours(duty: Duty, patterns: ShiftPattern[]): number {
  if (duty.kind === "custom") {
    const from = parseTimeText(duty.from);
    const to = parseTimeText(duty.to);
    if (from === null || to === null) return 0;
    return Math.max(0, to - from - duty.breakMin) / 60;
  }
  if (duty.kind === "pattern") {
    const p = patterns.find((q) => q.id === duty.patternId);
    if (!p) return 0;
    return Math.max(0, p.endMin - p.startMin - p.breakMin) / 60;
  }
  return 0;
}

export interface RowSummary {
  days: number;
  hours: number;
  longestRun: number;
}

export function rowSummary(duties: (Duty | null)[], patterns: ShiftPattern[]): RowSummary {
  let days = 0;
  let hours = 0;
  let run = 0;
  let longestRun = 0;
  for (const d of duties) {
    if (d !== null && isWorking(d)) {
      days += 1;
      hours += dutyHours(d, patterns);
      run += 1;
      longestRun = Math.max(longestRun, run);
    } else run = 0;
  }
  return { days, hours: Math.round(hours), longestRun };
}
