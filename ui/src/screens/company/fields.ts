// Reading and showing the numbers and times the company forms edit.

const DAY = 1440;

export function hhmm(minutes: number): string {
  const m = ((minutes % DAY) + DAY) % DAY;
  return String(Math.floor(m / 60)).padStart(2, "0") + ":" + String(m % 60).padStart(2, "0");
}

// A typed HH:MM keeps the day the value was on; an empty or unreadable text leaves the value alone.
export function timeFieldValue(previous: number, text: string): number {
  const m = /^(\d{1,2}):(\d{2})$/.exec(text);
  if (!m) return previous;
  const value = Number(m[1]) * 60 + Number(m[2]);
  return previous >= DAY ? value + DAY : value;
}

export function nextDayValue(previous: number, checked: boolean): number {
  const rest = ((previous % DAY) + DAY) % DAY;
  return checked ? rest + DAY : rest;
}

export function blankToNull(text: string): number | null {
  const t = text.trim();
  return t === "" ? null : Number(t);
}
