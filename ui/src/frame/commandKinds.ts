// What a command does to the data on screen: it only reads; it saves (any write, to the store or to a
// file made from it); it notes what the program did of itself, which no user made and the next page
// notes again (the update check); or it replaces the data shown (another store, a copy restored,
// company mode, a month made anew, the program itself). A command named nowhere here is a save, so
// that one added later is held like any save while the data is being replaced.
export type CommandKind = "read" | "save" | "note" | "replace";

const READS: ReadonlySet<string> = new Set([
  "backup_file_name",
  "build_plan_input",
  "carry_preview",
  "check_backup",
  "check_pin",
  "company_print",
  "company_status",
  "day_summary",
  "diagnose_before",
  "diagnose_current",
  "get_legal_settings",
  "get_need_override",
  "get_needs",
  "get_scheduling_rules",
  "get_store",
  "get_wage_rates",
  "legal_report",
  "list_actual",
  "list_assignments",
  "list_auto_backups",
  "list_calendar",
  "list_coverage_groups",
  "list_patterns",
  "list_roles",
  "list_shift_backups",
  "list_staff",
  "list_store_profiles",
  "list_wishes",
  // Opens the manual beside the program: nothing of the store is written.
  "open_manual",
  "pattern_in_use",
  "preview_shift",
  "replacement_candidates",
  "role_usage",
  "shift_svg",
  "staffing_detail",
  "startup_trouble",
  "startup_trouble_cause",
  "storage_info",
  "store_read_only",
  "update_state",
  "work_report",
]);

// Written by the program of itself, not by a user's change.
const NOTES: ReadonlySet<string> = new Set(["update_checked"]);

// Sent only by the replacement they are, once everything before it has been saved.
const REPLACES: ReadonlySet<string> = new Set([
  "apply_update",
  "carry_last_month",
  "company_enable",
  "create_store_profile",
  "make_shift",
  "restore_backup",
  "restore_shift_backup",
  "switch_store_profile",
]);

// A company operation reads where it only takes the month's view, or runs a store's method that reads.
function companyKind(args: Record<string, unknown>): CommandKind {
  if (args.op === "snapshot") return "read";
  const payload = args.payload as { method?: unknown } | null | undefined;
  if (args.op === "config" && typeof payload?.method === "string") return commandKind(payload.method, {});
  return "save";
}

export function commandKind(name: string, args: Record<string, unknown>): CommandKind {
  if (name === "company_command") return companyKind(args);
  if (READS.has(name)) return "read";
  if (NOTES.has(name)) return "note";
  return REPLACES.has(name) ? "replace" : "save";
}
