/*
 * Checks, with company mode on, that each single-store command in the first table replies with the
 * company refusal and changes nothing; that each month-taking command in the second table rejects
 * month 13 with the month text; and that the reading, backup and update commands still reply ok.
 * Both tables are static vectors of command names paired with argument text. The single test walks
 * them in order against one started program, and uses SQLite's total_changes() as its write
 * counter.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/store_commands_fixture.hpp"

namespace harvo::commands {
namespace {

using testing::StartedProgram;

using Calls = std::vector<std::pair<const char*, std::string>>;

// Expected reply for every entry of the refused table. The comparison is on the whole string, so a
// change in wording or in JSON shape fails all 33 entries at once.
const std::string kRefused = R"({"err":"この操作は複数店舗の管理画面から行ってください"})";
// Expected reply for every month-checked command when it is called with month 13.
const std::string kMonthText = R"({"err":"その年月は開けません。「前の月」「次の月」で移動してください。"})";

// Which single-store commands give way to the company screens, and which still answer, with
// arguments that pass every check made before the database is asked.
const Calls& refused_in_company_mode() {
  // Built once on first use and returned by reference, so the size assertion and the loop read the
  // same vector. Entries are in name order. switch_store_profile is listed too, so in company mode
  // even a switch to profile 1 is refused.
  static const Calls calls = {
      {"add_role", R"({"name":"x"})"},
      {"carry_last_month", R"({"year":2026,"month":4})"},
      {"check_pin", R"({"pin":"1234"})"},
      {"clear_actual", R"({"staffId":1,"date":"2026-04-02"})"},
      {"clear_assignment", R"({"staffId":1,"date":"2026-04-02"})"},
      {"clear_sample_staff", "{}"},
      {"clear_wish", R"({"staffId":1,"date":"2026-04-02"})"},
      {"delete_coverage_group", R"({"id":1})"},
      {"delete_pattern", R"({"id":1})"},
      {"delete_role", R"({"id":1})"},
      {"get_legal_settings", "{}"},
      {"get_wage_rates", "{}"},
      {"legal_report", R"({"year":2026,"month":4,"basis":"plan"})"},
      {"list_actual", R"({"year":2026,"month":4})"},
      {"make_shift", R"({"year":2026,"month":4})"},
      {"rename_role", R"({"id":1,"name":"x"})"},
      {"restore_shift_backup", R"({"backupId":1})"},
      {"save_calendar_day", R"({"date":"2026-04-03","kind":"busy","note":""})"},
      {"save_coverage_group", R"({"group":[null,"a",[],0,0,0]})"},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min","480"]]})"},
      {"save_need_override", R"({"date":"2026-04-03","cells":[]})"},
      {"save_needs", R"({"dayKind":"busy","cells":[]})"},
      {"save_pattern", R"({"pattern":[null,"a",540,1020,0]})"},
      {"save_staff",
       R"({"input":{"name":"b","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[]}})"},
      {"save_store", R"({"store":{"name":"a","openWeekdays":127,"costLocked":false,"setupStep":9,"hasPin":false}})"},
      {"set_actual", R"({"actual":{"staffId":1,"date":"2026-04-02","worked":false,"note":""}})"},
      {"set_assignment", R"({"assignment":{"staffId":1,"date":"2026-04-02","kind":"rest"}})"},
      {"set_cost_lock", R"({"on":false})"},
      {"set_role_active", R"({"id":1,"active":false})"},
      {"set_setup_step", R"({"step":1})"},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-04-03","kind":"prefer_rest"}})"},
      {"switch_store_profile", R"({"id":1})"},
      {"work_report", R"({"year":2026,"month":4,"basis":"plan"})"},
  };
  return calls;
}

// The commands that check the month before anything else, with the month 13.
const Calls& month_checked_first() {
  // Each second value is either "{}", meaning no extra fields, or a fragment starting with a comma
  // that the test splices in after the month. For example, day_summary is sent as
  // {"year":2026,"month":13,"date":"2026-04-03"}.
  static const Calls calls = {
      {"build_plan_input", "{}"},
      {"carry_last_month", "{}"},
      {"carry_preview", "{}"},
      {"day_summary", R"(,"date":"2026-04-03")"},
      {"diagnose_before", "{}"},
      {"diagnose_current", "{}"},
      {"export_shift", R"(,"kind":"pdf","path":"/nonexistent/x.pdf")"},
      {"legal_report", R"(,"basis":"plan")"},
      {"list_actual", "{}"},
      {"list_assignments", "{}"},
      {"list_calendar", "{}"},
      {"list_shift_backups", "{}"},
      {"list_wishes", "{}"},
      {"make_shift", "{}"},
      {"preview_shift", "{}"},
      {"replacement_candidates", R"(,"date":"2026-04-03","patternId":1,"roleIds":[])"},
      {"shift_svg", "{}"},
      {"staffing_detail", "{}"},
      {"work_report", R"(,"basis":"plan")"},
  };
  return calls;
}

TEST(CompanyGuard, EveryGuardedCommandRefusesWithoutWritingAndTheMonthComesFirst) {
  StartedProgram p;
  ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
  // Pins the table length, so an entry added or dropped without updating the count fails here
  // rather than silently shrinking what the test covers.
  ASSERT_EQ(refused_in_company_mode().size(), 33u);
  // total_changes() counts the rows changed on this connection since it was opened. An equal value
  // before and after the loop shows that no refused command wrote anything, not even part of a
  // change.
  const auto changes = [&] { return *p.conn().query_value<std::int64_t>("SELECT total_changes()"); };
  const std::int64_t before = changes();
  // Streaming the name into a failure report identifies which table entry replied differently.
  for (const auto& [name, args] : refused_in_company_mode()) EXPECT_EQ(p.call(name, args), kRefused) << name;
  EXPECT_EQ(changes(), before);

  ASSERT_EQ(month_checked_first().size(), 19u);
  for (const auto& [name, rest] : month_checked_first()) {
    // A "{}" entry adds nothing, so build_plan_input is sent {"year":2026,"month":13}.
    // carry_last_month, legal_report, list_actual, make_shift and work_report also appear in the
    // refused table, so getting the month text here shows the month is checked before the company
    // mode.
    std::string args = R"({"year":2026,"month":13)" + (rest == "{}" ? std::string() : rest) + "}";
    EXPECT_EQ(p.call(name, args), kMonthText) << name;
  }

  // The reading commands, the backup and update commands and the store list still answer.
  const Calls still_answer = {
      {"backup_file_name", "{}"},     {"company_status", "{}"},        {"get_need_override", R"({"date":"2026-04-03"})"},
      {"get_needs", R"({"dayKind":"normal"})"}, {"get_scheduling_rules", "{}"}, {"get_store", "{}"},
      {"list_auto_backups", "{}"},    {"list_coverage_groups", "{}"},  {"list_patterns", "{}"},
      {"list_roles", "{}"},           {"list_staff", R"({"includeRetired":true})"},
      {"list_store_profiles", "{}"},  {"pattern_in_use", R"({"id":1})"}, {"role_usage", R"({"id":1})"},
      {"set_update_check", R"({"on":true})"}, {"startup_trouble", "{}"}, {"storage_info", "{}"},
      {"update_checked", R"({"found":null})"}, {"carry_preview", R"({"year":2026,"month":4})"},
      {"list_wishes", R"({"year":2026,"month":4})"}, {"staffing_detail", R"({"year":2026,"month":4})"},
      {"diagnose_before", R"({"year":2026,"month":4})"}, {"company_enable", "{}"},
  };
  // Only the {"ok": prefix is checked, not the content. company_enable is included because
  // enabling again while already on still answers ok. carry_preview, list_wishes, staffing_detail
  // and diagnose_before with a valid month answer ok here, although with month 13 they gave the
  // month text above.
  for (const auto& [name, args] : still_answer) EXPECT_TRUE(p.call(name, args).starts_with(R"({"ok":)")) << name;
}

}  // namespace
}  // namespace harvo::commands
