// The JSON forms of the records the native side sends and takes, as the page uses them.

export interface Store {
  name: string;
  openWeekdays: number;
  openFrom: number | null;
  openTo: number | null;
  costLocked: boolean;
  setupStep: number;
  hasPin: boolean;
}

export interface Role {
  id: number;
  name: string;
  sortOrder: number;
  active: boolean;
}

export interface RoleUsage {
  staff: number;
  needs: number;
  dayNeeds: number;
  coverage: number;
}

export interface TimeRange {
  startMin: number;
  endMin: number;
}

export type WeeklyHours = (TimeRange[] | null)[] | null;

export interface StaffInput {
  id: number | null;
  name: string;
  employment: string;
  status: string;
  startedOn: string | null;
  birthday: string | null;
  availableWeekdays: number;
  weeklyHours?: WeeklyHours;
  availableFrom: number | null;
  availableTo: number | null;
  fixedWeekdays: number;
  desiredDays: number | null;
  desiredHours: number | null;
  maxConsecutive: number | null;
  hourlyWage: number | null;
  monthlyWage: number | null;
  commuteFee: number | null;
  allowance: number | null;
  roleIds: number[];
}

export interface Staff extends Omit<StaffInput, "id"> {
  id: number;
  sortOrder: number;
}

export type WishKind = "must_rest" | "prefer_rest" | "time";

export interface DayWish {
  staffId: number;
  date: string;
  kind: WishKind;
  fromMin: number | null;
  toMin: number | null;
}

export interface Assignment {
  staffId: number;
  date: string;
  kind: "pattern" | "custom" | "rest";
  patternId: number | null;
  fromMin: number | null;
  toMin: number | null;
  breakMin?: number | null;
  overMustRest?: boolean;
}

export interface PatternInput {
  id: number | null;
  name: string;
  startMin: number;
  endMin: number;
  breakMin: number;
}

export interface ShiftPattern {
  id: number;
  name: string;
  startMin: number;
  endMin: number;
  breakMin: number;
  sortOrder: number;
}

export interface NeedCell {
  roleId: number;
  patternId: number;
  count: number;
}

export interface CoverageGroupInput {
  id: number | null;
  name: string;
  roleIds: number[];
  normal: number;
  busy: number;
  quiet: number;
}

export interface CoverageGroup extends Omit<CoverageGroupInput, "id"> {
  id: number;
  sortOrder: number;
}

export interface CalendarDay {
  date: string;
  kind: string;
  note: string;
}

export interface RoleNeed {
  roleId: number;
  count: number;
}

export interface TimeNeed {
  startMin: number;
  endMin: number;
  total: number;
  roles?: RoleNeed[];
}

export interface NeedProfile {
  id: string;
  name: string;
  archived?: boolean;
  needs: TimeNeed[];
}

export interface DateNeeds {
  date: string;
  profileId?: string | null;
  profileName?: string | null;
  needs: TimeNeed[];
}

export interface StaffPair {
  staffA: number;
  staffB: number;
  sameDay: boolean;
}

export interface SchedulingRules {
  openingHours: (TimeRange[] | null)[];
  weekdayNeeds: (TimeNeed[] | null)[];
  profiles: NeedProfile[];
  dateNeeds: DateNeeds[];
  pairs: StaffPair[];
  patternRules: Record<string, unknown>[];
}

export interface PlanDay {
  index: number;
  date: string;
  weekday: number;
  open: boolean;
  kind?: string;
  note?: string;
}

export interface PlanNeed {
  day: number;
  count: number;
  [key: string]: unknown;
}

export interface PlanInput {
  days: PlanDay[];
  needs: PlanNeed[];
  rules?: SchedulingRules;
  [key: string]: unknown;
}

export interface LegalSettings {
  [key: string]: unknown;
}

export interface UpdateState {
  current: string;
  checkOn: boolean;
  lastChecked: string | null;
  found: string | null;
  shouldCheck: boolean;
  canInstall: boolean;
  blocked: unknown;
}

export const emptySchedulingRules: SchedulingRules = {
  openingHours: [],
  weekdayNeeds: [],
  profiles: [],
  dateNeeds: [],
  pairs: [],
  patternRules: [],
};

export const emptyStaffInput: StaffInput = {
  id: null,
  name: "",
  employment: "part_time",
  status: "active",
  startedOn: null,
  birthday: null,
  availableFrom: null,
  availableTo: null,
  desiredDays: null,
  desiredHours: null,
  maxConsecutive: null,
  hourlyWage: null,
  monthlyWage: null,
  commuteFee: null,
  allowance: null,
  availableWeekdays: 127,
  fixedWeekdays: 0,
  roleIds: [],
};

export interface ActualWork {
  staffId: number;
  date: string;
  worked: boolean;
  startMin: number | null;
  endMin: number | null;
  breakMin: number | null;
  note: string;
}

export interface WorkDayRow {
  staffId: number;
  date: string;
  day: number;
  worked: boolean;
  startMin: number | null;
  endMin: number | null;
  breakMin: number;
  workMin: number;
  nightMin: number;
  isActual: boolean;
}

export interface CostRow {
  staffId: number;
  days: number;
  workMin: number;
  nightMin: number;
  overtimeMin: number;
  overtimeOverMin: number;
  holidayMin: number;
  base: number;
  nightExtra: number;
  overtimeExtra: number;
  overtimeOverExtra: number;
  holidayExtra: number;
  monthly: number;
  commute: number;
  allowance: number;
  total: number;
}

export interface CostSummary {
  basis: string;
  staff: CostRow[];
  total: number;
  ratesUnset: string[];
  actualDays: number;
}

export interface WorkReport {
  records: WorkDayRow[];
  cost: CostSummary;
}

export interface Finding {
  fromMin: number | null;
  toMin: number | null;
  otherStaffId: number | null;
  severity: string;
  kind: string;
  day: number | null;
  date: string | null;
  roleId: number | null;
  staffId: number | null;
  patternId: number | null;
  groupId: number | null;
  count: number | null;
  count2: number | null;
  months: number | null;
}

export interface LegalMonthRow {
  staffId: number;
  overtimeMin: number;
  holidayWorkMin: number;
  totalMin: number;
  workMin: number;
  days: number;
  yearOvertimeMin: number;
  overCount: number;
}

export interface AverageDetail {
  staffId: number;
  months: number;
  avgMin: number;
  span: string[];
}

export interface LegalReport {
  findings: Finding[];
  month: LegalMonthRow[];
  avgDetail: AverageDetail[];
  flexSkipped: boolean;
  no36: boolean;
}

export interface MakeShiftResult {
  before: Finding[];
  after: Finding[];
  filled: number;
  total: number;
  elapsedMs: number;
}
