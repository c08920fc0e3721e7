// What the company screens derive from the view: pure, so the rules can be checked case by case.
import type { CompanyIssue, CompanyView, Duty, Person } from "./types";

export function shownIssues(issues: readonly CompanyIssue[], selected: readonly number[]): CompanyIssue[] {
  return issues.filter((i) => i.storeId === null || selected.includes(i.storeId));
}

// MM/DD of a YYYY-MM-DD text.
export function issueDate(date: string | null): string {
  if (!date) return "";
  const m = /^\d{4}-(\d{2})-(\d{2})$/.exec(date);
  return m ? m[1] + "/" + m[2] : date;
}

export function monthPrefix(year: number, month: number): string {
  return String(year).padStart(4, "0") + "-" + String(month).padStart(2, "0") + "-";
}

export function personById(view: CompanyView, id: number | null): Person | undefined {
  return view.people.find((p) => p.staff.id === id);
}

export function storeName(view: CompanyView, id: number | null): string | undefined {
  return view.stores.find((s) => s.id === id)?.name;
}

// People on the board: active ones, and anyone who still has a duty in the month.
export function shownPeople(view: CompanyView): Person[] {
  const withDuty = new Set(view.duties.map((d) => d.personId));
  return view.people.filter((p) => p.staff.status === "active" || withDuty.has(p.staff.id));
}

export function byStart(a: Duty, b: Duty): number {
  return a.fromMin - b.fromMin;
}
