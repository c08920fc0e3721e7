import { T } from "../../dictionary";
import type { FindingValues } from "../../dictionary/finding";
import type { CoverageGroup, Role, ShiftPattern, Staff } from "../../frame/records";
import { minutesText, weekdayOf } from "../../frame/time";
import type { FindingGroup } from "../../stores/findingGroups";
import type { Finding } from "./monthRecords";

export interface FindingLookups {
  staff: Staff[];
  roles: Role[];
  patterns: ShiftPattern[];
  coverage: CoverageGroup[];
}

const RANKS: [number, string[]][] = [
  [0, ["no_one_for_role", "not_started_yet", "no_weekday", "no_day_at_all", "coverage_no_one", "no_shift_at_all"]],
  [1, ["capacity_short", "role_capacity_short"]],
  [2, ["no_candidate_day_role", "coverage_no_candidate"]],
  [3, ["no_candidate_pattern"]],
  [4, ["short_staff", "coverage_short"]],
  [5, ["hard_broken", "closed_day_shift", "outside_hours", "outside_time_wish", "overlap_prev_day"]],
];
const RANK_OF = new Map(RANKS.flatMap(([rank, kinds]) => kinds.map((k) => [k, rank] as const)));

export function findingRank(kind: string): number {
  return RANK_OF.get(kind) ?? 6;
}

// The most fundamental concerns first; a blocking one before a notice of the same rank.
export function orderFindings(groups: readonly FindingGroup[]): FindingGroup[] {
  const rank = (g: FindingGroup) => 2 * findingRank(g.finding.kind) + (g.finding.severity === "blocking" ? 0 : 1);
  return groups
    .map((g, i) => ({ g, i, r: rank(g) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map((x) => x.g);
}

const DATE_SHAPE = /^(\d{4})-(\d{2})-(\d{2})$/;

export function findingDateText(date: string | null | undefined): string {
  if (date === null || date === undefined || date === "") return "";
  const m = DATE_SHAPE.exec(date);
  if (!m) return date;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return T.format.date(mo, d, T.format.weekdays[weekdayOf(y, mo, d)]);
}

export function findingText(f: Finding, lookups: FindingLookups, n = 1): string {
  const entries = T.finding;
  const many = f.kind + "_many";
  const entry = (n > 1 && entries[many]) || entries[f.kind] || entries.unknown;
  const nameOf = <R extends { id: number; name: string }>(list: R[], id: number | null | undefined) =>
    id === null || id === undefined ? undefined : list.find((r) => r.id === id)?.name;
  const values: FindingValues = {
    times: n,
    period: minutesText(f.fromMin) + "〜" + minutesText(f.toMin),
    otherStaff: nameOf(lookups.staff, f.otherStaffId) ?? "相手の方",
    date: findingDateText(f.date),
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
  return entry(values);
}
