import { T } from "../../dictionary";
import type { ActualWork, WorkDayRow } from "../../frame/records";
import { minutesText, parseTimeText } from "../../frame/time";

// What the day editor edits: the texts as typed, and whether the day was worked at all.
export interface ActualDraft {
  worked: boolean;
  start: string;
  end: string;
  breakText: string;
  note: string;
}

export interface EditTarget {
  staffId: number;
  staffName: string;
  date: string;
  dateLabel: string;
  plan: WorkDayRow | null;
  actual: ActualWork | undefined;
}

function timeOr(first: number | null | undefined, second: number | null | undefined, fallback: string): string {
  if (first !== null && first !== undefined) return minutesText(first);
  if (second !== null && second !== undefined) return minutesText(second);
  return fallback;
}

// A recorded day starts from the record, else from the plan, else from an ordinary day.
export function startingDraft(target: EditTarget): ActualDraft {
  const { actual, plan } = target;
  return {
    worked: actual ? actual.worked : true,
    start: timeOr(actual?.startMin, plan?.startMin, "9:00"),
    end: timeOr(actual?.endMin, plan?.endMin, "18:00"),
    breakText: String(actual?.breakMin ?? plan?.breakMin ?? 0),
    note: actual?.note ?? "",
  };
}

// The break as the result line counts it: rounded down, 0 when not a number, never below 0.
export function breakMinutes(text: string): number {
  const n = Math.floor(Number(text.trim()));
  return Number.isFinite(n) ? Math.max(0, n) : 0;
}

export function workingMinutes(draft: ActualDraft): number {
  const start = parseTimeText(draft.start);
  const end = parseTimeText(draft.end);
  if (start === null || end === null) return 0;
  return Math.max(0, end - start - breakMinutes(draft.breakText));
}

const WHOLE = /^\d+$/;

// Whether two time texts name the same time ("9:00" and "9:0" do); texts that are no time are the
// same only as typed.
export function sameTime(a: string, b: string): boolean {
  const x = parseTimeText(a);
  const y = parseTimeText(b);
  return x !== null && y !== null ? x === y : a.trim() === b.trim();
}

// The minutes of a break as a save sends them (none typed is none), or null where they do not read.
function breakSent(text: string): number | null {
  const t = text.trim();
  if (t === "") return 0;
  return WHOLE.test(t) ? Number(t) : null;
}

// Whether two breaks read the same: by the minutes sent, else as typed.
function sameBreak(a: string, b: string): boolean {
  const x = breakSent(a);
  const y = breakSent(b);
  return x !== null && y !== null ? x === y : a.trim() === b.trim();
}

// Whether the editor shows other than what is stored for the day (its record, else its plan): a
// value typed back to the stored one is nothing typed, and times that are not sent (a day off) count
// for nothing.
export function draftChanged(target: EditTarget, draft: ActualDraft): boolean {
  const stored = startingDraft(target);
  if (draft.worked !== stored.worked || draft.note.trim() !== stored.note.trim()) return true;
  if (!draft.worked) return false;
  return !sameTime(draft.start, stored.start) || !sameTime(draft.end, stored.end) || !sameBreak(draft.breakText, stored.breakText);
}

// The record to send, or the first failing check's text.
export function checkedActual(target: EditTarget, draft: ActualDraft): ActualWork | string {
  const note = draft.note.trim();
  if (!draft.worked) {
    return { staffId: target.staffId, date: target.date, worked: false, startMin: null, endMin: null, breakMin: null, note };
  }
  const start = parseTimeText(draft.start);
  const end = parseTimeText(draft.end);
  if (start === null || end === null) return T.check.timeShape;
  if (end <= start) return T.check.endBeforeStart;
  const breakText = draft.breakText.trim();
  if (breakText !== "" && !WHOLE.test(breakText)) return T.check.minutesShape;
  const rest = breakText === "" ? 0 : Number(breakText);
  if (rest > end - start) return T.check.breakTooLong;
  return {
    staffId: target.staffId,
    date: target.date,
    worked: true,
    startMin: start,
    endMin: end,
    breakMin: breakMinutes(draft.breakText),
    note,
  };
}
