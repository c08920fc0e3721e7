import type { Assignment } from "../frame/records";
import { minutesText, parseTimeText } from "../frame/time";

// What one cell holds, as the cell editor edits it. Times of a custom duty stay texts until written.
export type Duty =
  | { kind: "rest" }
  | { kind: "custom"; from: string; to: string; breakMin: number }
  | { kind: "pattern"; patternId: number | null };

export function cellKey(staffId: number, date: string): string {
  return staffId + "#" + date;
}

export function dutyOfAssignment(a: Assignment | null | undefined): Duty | null {
  if (!a) return null;
  if (a.kind === "rest") return { kind: "rest" };
  if (a.kind === "custom") {
    return { kind: "custom", from: minutesText(a.fromMin), to: minutesText(a.toMin), breakMin: a.breakMin ?? 0 };
  }
  return { kind: "pattern", patternId: a.patternId ?? null };
}

export function assignmentOfDuty(staffId: number, date: string, duty: Duty, overMustRest: boolean): Assignment {
  const empty = { staffId, date, patternId: null, fromMin: null, toMin: null, breakMin: null };
  if (duty.kind === "rest") return { ...empty, kind: "rest", overMustRest: false };
  if (duty.kind === "custom") {
    return {
      ...empty,
      kind: "custom",
      fromMin: parseTimeText(duty.from),
      toMin: parseTimeText(duty.to),
      breakMin: duty.breakMin,
      overMustRest,
    };
  }
  return { ...empty, kind: "pattern", patternId: duty.patternId, overMustRest };
}
