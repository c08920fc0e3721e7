/*
 * Holds the company operation table and the small helpers that operations share: lookup by name,
 * the date prefix of a month, and the text for a bad payload key. The table is built on the first
 * call and lives until exit, so the pointers that find_operation hands out stay valid.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "company/commands/operation.hpp"
#include "company/commands/undo.hpp"
#include "company/planner/generate_op.hpp"
#include "company/reports/report_ops.hpp"
#include "company/ops/add_store.hpp"
#include "company/ops/duty_ops.hpp"
#include "company/ops/people_ops.hpp"
#include "company/ops/rules_ops.hpp"
#include "company/ops/wish_ops.hpp"

namespace harvo::company {

// The operation table: one row per operation, {name, history label, change} or
// {name, "", nullptr, report}. Add a row here and the include of its header above.
std::span<const Operation> operations() {
  // Lookup takes the first row whose name matches exactly, so a second row with the same name
  // would never be reached. The report rows leave change null, and every other row leaves report
  // null.
  static const std::vector<Operation> table = {
      {"undo", "操作を取り消す", undo_operation},
      {"generate", "シフトを自動作成", generate_operation},
      {"work_report", "", nullptr, work_report_op},
      {"cost_report", "", nullptr, cost_report_op},
      {"duty", kDutyLabel, duty_op},
      {"delete_duty", kDeleteDutyLabel, delete_duty_op},
      {"lock_month", kLockMonthLabel, lock_month_op},
      {"carry", kCarryLabel, carry_op},
      {"wish", kWishLabel, wish_op},
      {"actual", kActualLabel, actual_op},
      {"clear_actual", kClearActualLabel, clear_actual_op},
      {"save_person", kSavePersonLabel, save_person_op},
      {"bulk_people", kBulkPeopleLabel, bulk_people_op},
      {"merge_people", kMergePeopleLabel, merge_people_op},
      {"wages", kWagesLabel, wages_op},
      {"rules", kRulesLabel, rules_op},
      {"planning_policy", kPlanningPolicyLabel, planning_policy_op},
      {"add_store", kAddStoreLabel, add_store_op},
  };
  return table;
}

const Operation* find_operation(std::string_view name) {
  auto rows = operations();
  auto it = std::ranges::find(rows, name, &Operation::name);
  return it == rows.end() ? nullptr : &*it;
}

std::string month_prefix(std::int32_t year, std::uint32_t month) {
  char text[32];
  // %04d pads the year to four digits and %02u pads the month to two, so year 2026 and month 4
  // give "2026-04-". 32 bytes are enough for any int year and unsigned month.
  std::snprintf(text, sizeof text, "%04d-%02u-", static_cast<int>(year), static_cast<unsigned>(month));
  return text;
}

std::string payload_key_text(std::string_view key) {
  return "入力内容を確認してください（" + std::string(key) + "）";
}

}  // namespace harvo::company
