import { T } from "../../../dictionary";
import { CT } from "../../../dictionary/company";
import { clockText, parseTimeText } from "../../../frame/time";
import type { CompanyCostReport, CompanyView, CompanyWorkReport, Person, WorkBlock, WorkDay } from "../types";

const R = CT.records;
const C = CT.cost;

export function recordPeople(view: CompanyView, report: CompanyWorkReport | null, filter: string): Person[] {
  const withDay = new Set((report?.days ?? []).map((d) => d.personId));
  return view.people.filter((p) => (p.staff.status === "active" || withDay.has(p.staff.id)) && p.staff.name.includes(filter));
}

export function relatesTo(person: Person, storeId: number, report: CompanyWorkReport | null): boolean {
  if (person.memberships.some((m) => m.storeId === storeId)) return true;
  return (report?.days ?? []).some(
    (d) => d.personId === person.staff.id && [...d.blocks, ...d.planned].some((b) => b.storeId === storeId),
  );
}

export function blocksAt(day: WorkDay | undefined, storeId: number | null): WorkBlock[] {
  if (!day) return [];
  return storeId === null ? day.blocks : day.blocks.filter((b) => b.storeId === storeId);
}

const work = (b: WorkBlock) => b.toMin - b.fromMin - b.breakMin;

// Minutes of all counted blocks; a day counts once however many stores it was worked at.
export function personTotals(days: readonly WorkDay[], storeId: number | null): { minutes: number; days: number } {
  let minutes = 0;
  let count = 0;
  for (const day of days) {
    const blocks = blocksAt(day, storeId);
    minutes += blocks.reduce((sum, b) => sum + work(b), 0);
    if (blocks.some((b) => work(b) > 0)) count += 1;
  }
  return { minutes, days: count };
}

export interface BlockRow {
  storeId: number;
  label: string;
  from: string;
  to: string;
  breakText: string;
  breakStart: string;
}

export function rowsOf(blocks: readonly WorkBlock[]): BlockRow[] {
  return blocks.map((b) => ({
    storeId: b.storeId,
    label: b.label,
    from: clockText(b.fromMin),
    to: clockText(b.toMin),
    breakText: String(b.breakMin),
    breakStart: clockText(b.breakStartMin),
  }));
}

export function newRow(homeStoreId: number): BlockRow {
  return { storeId: homeStoreId, label: R.defaultLabel, from: "9:00", to: "17:00", breakText: "60", breakStart: "12:30" };
}

// The rows as blocks, in order, or the first text that does not read.
export function readRows(rows: readonly BlockRow[]): { blocks: WorkBlock[] } | { error: string } {
  const blocks: WorkBlock[] = [];
  for (const row of rows) {
    const fromMin = parseTimeText(row.from);
    const toMin = parseTimeText(row.to);
    if (fromMin === null || toMin === null) return { error: T.check.timeShape };
    const breakText = row.breakText.trim();
    if (!/^\d+$/.test(breakText)) return { error: R.breakShape };
    const breakMin = Number(breakText);
    const breakStartMin = breakMin === 0 ? fromMin : parseTimeText(row.breakStart);
    if (breakStartMin === null) return { error: T.check.timeShape };
    blocks.push({ storeId: row.storeId, label: row.label === "" ? R.defaultLabel : row.label, fromMin, toMin, breakMin, breakStartMin });
  }
  return { blocks };
}

export interface WageTexts {
  hourlyWage: string;
  monthlyWage: string;
  commuteFee: string;
  allowance: string;
}

export const WAGE_FIELDS: [keyof WageTexts, string][] = [
  ["hourlyWage", C.hourly],
  ["monthlyWage", C.monthly],
  ["commuteFee", C.commute],
  ["allowance", C.allowance],
];

// Whole yen only: an empty field is no amount, anything but digits is refused with its label.
export function readWages(texts: WageTexts): { wages: Record<keyof WageTexts, number | null> } | { error: string } {
  const wages = {} as Record<keyof WageTexts, number | null>;
  for (const [key, label] of WAGE_FIELDS) {
    const t = texts[key].trim();
    if (t === "") wages[key] = null;
    else if (/^[0-9]+$/.test(t)) wages[key] = Number(t);
    else return { error: C.wholeYen(label) };
  }
  return { wages };
}

export function selectedTotal(report: CompanyCostReport, selected: readonly number[]): number {
  return report.stores.filter((s) => selected.includes(s.storeId)).reduce((sum, s) => sum + s.total, 0);
}

export function yenOrUnset(amount: number | null): string {
  return amount === null ? C.unset : C.yen(amount);
}
