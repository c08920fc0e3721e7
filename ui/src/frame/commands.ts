import { invokeCommand, invokeDirect } from "./bridge";
import type {
  Assignment,
  CalendarDay,
  CoverageGroup,
  CoverageGroupInput,
  DayWish,
  LegalSettings,
  NeedCell,
  PatternInput,
  PlanInput,
  Role,
  RoleUsage,
  SchedulingRules,
  ShiftPattern,
  Staff,
  StaffInput,
  Store,
} from "./records";

// One function per native command, sending exactly the keys the command decodes.

// The single-store commands that the company screens may redirect to one of their stores.
export const storeMethodCommands: ReadonlySet<string> = new Set([
  "get_store",
  "save_store",
  "list_patterns",
  "save_pattern",
  "delete_pattern",
  "pattern_in_use",
  "list_roles",
  "add_role",
  "rename_role",
  "set_role_active",
  "role_usage",
  "delete_role",
  "get_needs",
  "save_needs",
  "get_need_override",
  "save_need_override",
  "list_calendar",
  "save_calendar_day",
  "get_scheduling_rules",
  "save_scheduling_rules",
  "list_staff",
  "list_coverage_groups",
  "save_coverage_group",
  "delete_coverage_group",
  "build_plan_input",
  "list_wishes",
  "get_legal_settings",
  "save_legal_settings",
  "set_cost_lock",
  "check_pin",
]);

// Company mode is decided outside any interceptor.
export const companyStatus = () => invokeDirect<unknown>("company_status", {});
export const companyCommand = (op: string, year: number, month: number, payload?: unknown, revision?: number | null) =>
  invokeDirect<unknown>("company_command", { op, year, month, payload: payload ?? {}, revision: revision ?? null });

export const companyEnable = () => invokeCommand<null>("company_enable", {});
export const companyPrint = (year: number, month: number, kind: string, storeIds: number[], personId: number | null) =>
  invokeCommand<string[]>("company_print", { year, month, kind, storeIds, personId });
export const companyExport = (
  year: number,
  month: number,
  kind: string,
  storeIds: number[],
  personId: number | null,
  path: string,
) => invokeCommand<null>("company_export", { year, month, kind, storeIds, personId, path });
export const companyJinjerCsv = (year: number, month: number, storeId: number, templatePath: string, path: string) =>
  invokeCommand<null>("company_jinjer_csv", { year, month, storeId, templatePath, path });

export const getStore = () => invokeCommand<Store>("get_store");
export const saveStore = (store: Store) => invokeCommand<null>("save_store", { store });
export const setSetupStep = (step: number) => invokeCommand<null>("set_setup_step", { step });
export const listPatterns = () => invokeCommand<ShiftPattern[]>("list_patterns");
export const savePattern = (pattern: PatternInput) => invokeCommand<number>("save_pattern", { pattern });
export const deletePattern = (id: number) => invokeCommand<null>("delete_pattern", { id });
export const patternInUse = (id: number) => invokeCommand<number>("pattern_in_use", { id });
export const openManual = (mode?: string | null) => invokeCommand<null>("open_manual", { mode: mode ?? null });
export const startupTrouble = () => invokeCommand<string | null>("startup_trouble", {});
export const startupTroubleCause = () => invokeCommand<string | null>("startup_trouble_cause", {});
export const storeReadOnly = () => invokeCommand<boolean>("store_read_only", {});
export const getNeeds = (dayKind: string) => invokeCommand<NeedCell[]>("get_needs", { dayKind });
export const saveNeeds = (dayKind: string, cells: NeedCell[]) => invokeCommand<null>("save_needs", { dayKind, cells });
export const getNeedOverride = (date: string) => invokeCommand<NeedCell[]>("get_need_override", { date });
export const saveNeedOverride = (date: string, cells: NeedCell[]) =>
  invokeCommand<null>("save_need_override", { date, cells });
export const listCalendar = (year: number, month: number) =>
  invokeCommand<CalendarDay[]>("list_calendar", { year, month });
export const saveCalendarDay = (date: string, kind: string, note: string) =>
  invokeCommand<null>("save_calendar_day", { date, kind, note });
export const buildPlanInput = (year: number, month: number) =>
  invokeCommand<PlanInput>("build_plan_input", { year, month });
export const listCoverageGroups = () => invokeCommand<CoverageGroup[]>("list_coverage_groups");
export const saveCoverageGroup = (group: CoverageGroupInput) => invokeCommand<number>("save_coverage_group", { group });
export const deleteCoverageGroup = (id: number) => invokeCommand<null>("delete_coverage_group", { id });
export const listWishes = (year: number, month: number) => invokeCommand<DayWish[]>("list_wishes", { year, month });
export const setWish = (wish: DayWish) => invokeCommand<null>("set_wish", { wish });
export const clearWish = (staffId: number, date: string) => invokeCommand<null>("clear_wish", { staffId, date });
export const getSchedulingRules = () => invokeCommand<SchedulingRules>("get_scheduling_rules");
export const saveSchedulingRules = (rules: SchedulingRules) => invokeCommand<null>("save_scheduling_rules", { rules });
export const staffingDetail = (year: number, month: number) =>
  invokeCommand<unknown[]>("staffing_detail", { year, month });
export const listRoles = () => invokeCommand<Role[]>("list_roles");
export const addRole = (name: string) => invokeCommand<number>("add_role", { name });
export const renameRole = (id: number, name: string) => invokeCommand<null>("rename_role", { id, name });
export const setRoleActive = (id: number, active: boolean) => invokeCommand<null>("set_role_active", { id, active });
export const roleUsage = (id: number) => invokeCommand<RoleUsage>("role_usage", { id });
export const deleteRole = (id: number) => invokeCommand<null>("delete_role", { id });
export const listStaff = (includeRetired: boolean) => invokeCommand<Staff[]>("list_staff", { includeRetired });
export const saveStaff = (input: StaffInput) => invokeCommand<number>("save_staff", { input });

const monthCommand =
  <T>(name: string) =>
  (year: number, month: number) =>
    invokeCommand<T>(name, { year, month });

export const makeShift = monthCommand<unknown>("make_shift");
export const diagnoseBefore = monthCommand<unknown[]>("diagnose_before");
export const diagnoseCurrent = monthCommand<unknown[]>("diagnose_current");
export const listAssignments = monthCommand<Assignment[]>("list_assignments");
export const carryPreview = monthCommand<unknown>("carry_preview");
export const carryLastMonth = monthCommand<unknown>("carry_last_month");
export const listShiftBackups = monthCommand<unknown[]>("list_shift_backups");
export const previewShift = monthCommand<string>("preview_shift");
export const shiftSvg = monthCommand<string>("shift_svg");

export const setAssignment = (assignment: Assignment) => invokeCommand<null>("set_assignment", { assignment });
export const clearAssignment = (staffId: number, date: string) =>
  invokeCommand<null>("clear_assignment", { staffId, date });
export const restoreShiftBackup = (backupId: number) => invokeCommand<null>("restore_shift_backup", { backupId });
export const replacementCandidates = (year: number, month: number, date: string, patternId: number, roleIds: number[]) =>
  invokeCommand<unknown[]>("replacement_candidates", { year, month, date, patternId, roleIds });
export const daySummary = (year: number, month: number, date: string) =>
  invokeCommand<[number, number]>("day_summary", { year, month, date });
export const exportShift = (year: number, month: number, kind: string, path: string) =>
  invokeCommand<number>("export_shift", { year, month, kind, path });
export const getLegalSettings = () => invokeCommand<LegalSettings>("get_legal_settings");
// Each pair is a setting's key and its value written as text (null clears it).
export const saveLegalSettings = (pairs: [string, string | null][]) => invokeCommand<null>("save_legal_settings", { pairs });
export const legalReport = (year: number, month: number, basis: string) =>
  invokeCommand<import("./records").LegalReport>("legal_report", { year, month, basis });

export const workReport = (year: number, month: number, basis: string) =>
  invokeCommand<import("./records").WorkReport>("work_report", {
    year,
    month,
    basis,
  });
export const listActual = (year: number, month: number) =>
  invokeCommand<import("./records").ActualWork[]>("list_actual", { year, month });
export const setActual = (actual: import("./records").ActualWork) => invokeCommand<null>("set_actual", { actual });
export const clearActual = (staffId: number, date: string) => invokeCommand<null>("clear_actual", { staffId, date });
export const checkPin = (pin: string) => invokeCommand<boolean>("check_pin", { pin });
export const setCostLock = (on: boolean, pin: string | null) => invokeCommand<null>("set_cost_lock", { on, pin });
export const updateState = () => invokeCommand<import("./records").UpdateState>("update_state", {});
export const updateChecked = (found: string | null) => invokeCommand<null>("update_checked", { found });
export const applyUpdate = () => invokeCommand<string>("apply_update", {});

export const setUpdateCheck = (on: boolean) => invokeCommand<null>("set_update_check", { on });

export interface BackupEntry {
  path: string;
  madeAt: string;
  bytes: number;
  auto: boolean;
}
export interface BackupCheck {
  kind: string;
  version: number | null;
  staff: number | null;
  shifts: number | null;
}
export const listAutoBackups = () => invokeCommand<BackupEntry[]>("list_auto_backups", {});
export const backupFileName = () => invokeCommand<string>("backup_file_name", {});
export const makeBackup = (path: string) => invokeCommand<null>("make_backup", { path });
export const checkBackup = (path: string) => invokeCommand<BackupCheck>("check_backup", { path });
export const restoreBackup = (path: string) => invokeCommand<null>("restore_backup", { path });

export interface StoreProfile {
  id: number;
  name: string;
}
export interface StoreProfileList {
  activeId: number;
  stores: StoreProfile[];
}
export const listStoreProfiles = () => invokeCommand<StoreProfileList>("list_store_profiles", {});
export const switchStoreProfile = (id: number) => invokeCommand<null>("switch_store_profile", { id });
export const createStoreProfile = (name: string) => invokeCommand<number>("create_store_profile", { name });
