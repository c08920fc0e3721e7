// The records the company command answers with, as the company screens read them.
import type {
  AverageDetail,
  CalendarDay,
  CostRow,
  DayWish,
  Finding,
  LegalMonthRow,
  NeedCell,
  Role,
  SchedulingRules,
  ShiftPattern,
  Staff,
  Store,
} from "../../frame/records";

export interface Membership {
  storeId: number;
  roleIds: number[];
}

export interface Person {
  staff: Staff;
  homeStoreId: number;
  memberships: Membership[];
  maxMonthMinutes: number | null;
  maxEarlyCount: number | null;
  conditionsConfirmed: boolean;
}

export type RestAfter = "none" | "next_day" | "after_end";
export type LateTask = "closing" | "cleaning";

export interface Duty {
  id: number;
  personId: number;
  storeId: number;
  date: string;
  patternId: number | null;
  label: string;
  fromMin: number;
  toMin: number;
  breakMin: number;
  breakStartMin: number;
  early: boolean;
  restAfter: RestAfter;
  locked: boolean;
  lateTask: LateTask | null;
}

export interface Travel {
  storeA: number;
  storeB: number;
  minutes: number;
}

export interface EarlyPattern {
  storeId: number;
  patternId: number;
}

export interface ShiftClass {
  storeId: number;
  patternId: number;
  kind: "early" | "late";
}

export type Grade = "senior" | "middle" | "junior" | "unspecified";

export interface PersonProfile {
  personId: number;
  grade: Grade;
  canClean: boolean;
  canClose: boolean;
  jinjerId: string;
}

export interface PlanningPolicy {
  enabled: boolean;
  restDaysPerBlock: number;
  maxConsecutive: number;
  balanceShifts: boolean;
  mixGrades: boolean;
  assignLateTasks: boolean;
  shiftClasses: ShiftClass[];
  people: PersonProfile[];
}

export interface PatternRule {
  patternId: number;
  breakStartMin: number | null;
  restAfter: RestAfter;
}

export interface StoreDetail {
  id: number;
  name: string;
  store: Store;
  roles: Role[];
  patterns: ShiftPattern[];
  rules: SchedulingRules;
  needs: NeedCell[];
  calendar: CalendarDay[];
}

export interface CompanyIssue {
  kind: "constraint" | "shortage";
  message: string;
  date: string | null;
  personId: number | null;
  storeId: number | null;
  dutyId: number | null;
}

export interface PersonSummary {
  personId: number;
  minutes: number;
  earlyCount: number;
  days: number;
  helpCount: number;
}

export interface DayStaffing {
  date: string;
  need: number;
  missing: number;
  [key: string]: unknown;
}

export interface StoreDays {
  storeId: number;
  days: DayStaffing[];
}

export interface HistoryEntry {
  id: number;
  label: string;
  madeAt: string;
}

export interface CompanyView {
  revision: number;
  stores: StoreDetail[];
  people: Person[];
  duties: Duty[];
  wishes: DayWish[];
  defaultTravelMinutes: number;
  travel: Travel[];
  earlyPatterns: EarlyPattern[];
  planningPolicy: PlanningPolicy;
  issues: CompanyIssue[];
  summaries: PersonSummary[];
  coverage: StoreDays[];
  history: HistoryEntry[];
  notice?: string;
}

export interface ConfigReply {
  value: unknown;
  revision: number;
}

export interface WorkBlock {
  storeId: number;
  label: string;
  fromMin: number;
  toMin: number;
  breakMin: number;
  breakStartMin: number;
}

export interface ActualDay {
  personId: number;
  date: string;
  blocks: WorkBlock[];
  note: string;
}

export interface WorkDay {
  personId: number;
  date: string;
  planned: WorkBlock[];
  blocks: WorkBlock[];
  recorded: boolean;
  actual: ActualDay | null;
  note: string;
}

export interface CompanyLegalReport {
  findings: Finding[];
  month: LegalMonthRow[];
  avgDetail: AverageDetail[];
  flexSkipped: boolean;
  no36: boolean;
}

export interface CompanyWorkReport {
  revision: number;
  basis: string;
  days: WorkDay[];
  legal: CompanyLegalReport;
  warnings: string[];
  actualDays: number;
}

export interface StoreStaffTotal {
  personId: number;
  minutes: number;
  days: number;
  total: number;
}

export interface StoreTotal {
  storeId: number;
  minutes: number;
  total: number;
  staff: StoreStaffTotal[];
}

export interface CompanyCostReport {
  revision: number;
  basis: string;
  staff: CostRow[];
  stores: StoreTotal[];
  total: number;
  ratesUnset: string[];
  wagesUnset: number[];
}
