import { T } from "../../dictionary";
import type { CoverageGroup, Finding, Role, ShiftPattern, Staff } from "../../frame/records";
import { minutesText, weekdayOf } from "../../frame/time";

// The labour-law lines of the records tab: findings folded as every concerns list folds them, and
// their sentences from the dictionary's finding section.
export interface LegalFindingGroup {
  finding: Finding;
  n: number;
}

export interface FindingLookups {
  staff: Staff[];
  roles: Role[];
  patterns: ShiftPattern[];
  coverage: CoverageGroup[];
}

function foldKey(f: Finding): string {
  const part = (v: number | null | undefined) => (v === null || v === undefined ? "" : String(v));
  return [f.kind, part(f.staffId), part(f.roleId), part(f.patternId), part(f.groupId), part(f.fromMin), part(f.toMin), part(f.otherStaffId)].join("|");
}

// Every "legal_no_36" makes one line; dated findings that differ only by date fold; undated stay single.
export function groupLegalFindings(findings: readonly Finding[]): LegalFindingGroup[] {
  const groups: LegalFindingGroup[] = [];
  const byKey = new Map<string, LegalFindingGroup>();
  let no36: LegalFindingGroup | null = null;
  for (const f of findings) {
    if (f.kind === "legal_no_36") {
      if (no36) no36.n += 1;
      else groups.push((no36 = { finding: f, n: 1 }));
      continue;
    }
    if (f.date === null || f.date === undefined) {
      groups.push({ finding: f, n: 1 });
      continue;
    }
    const key = foldKey(f);
    const known = byKey.get(key);
    if (known) known.n += 1;
    else {
      const group = { finding: f, n: 1 };
      byKey.set(key, group);
      groups.push(group);
    }
  }
  return groups;
}

type Entry = (values: Record<string, string | number>) => string;

function dateLabel(date: string | null | undefined): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date ?? "");
  if (!m) return date ?? "";
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return T.format.date(mo, d, T.format.weekdays[weekdayOf(y, mo, d)]);
}

export function legalFindingText(f: Finding, lookups: FindingLookups, n = 1): string {
  const entries = T.finding as unknown as Record<string, Entry | undefined>;
  const entry = (n > 1 ? entries[f.kind + "_many"] : undefined) ?? entries[f.kind] ?? entries.unknown;
  const nameOf = (list: { id: number; name: string }[], id: number | null | undefined) =>
    id === null || id === undefined ? undefined : list.find((r) => r.id === id)?.name;
  const values = {
    times: n,
    period: minutesText(f.fromMin) + "〜" + minutesText(f.toMin),
    otherStaff: nameOf(lookups.staff, f.otherStaffId) ?? "相手の方",
    date: dateLabel(f.date),
    staff: nameOf(lookups.staff, f.staffId) ?? "",
    role: nameOf(lookups.roles, f.roleId) ?? "",
    pattern: nameOf(lookups.patterns, f.patternId) ?? "",
    group: nameOf(lookups.coverage, f.groupId) ?? "",
    count: f.count ?? 0,
    count2: f.count2 ?? 0,
    hours: T.format.hours(f.count ?? 0),
    hours2: T.format.hours(f.count2 ?? 0),
    time: minutesText(f.count),
    time2: minutesText(f.count2),
    months: f.months ?? 0,
  };
  return entry ? entry(values) : f.kind;
}
