/*
 * Reads the month's plan input, then its saved assignment rows, on one connection, returns the
 * first failure as user_result converts it, and otherwise moves both into one MonthData.
 */
#include "commands/body_helpers.hpp"

#include "db/plan_input.hpp"
#include "db/shift.hpp"

namespace harvo::commands {

Outcome<MonthData> read_month(db::Connection& conn, std::int32_t year, std::uint32_t month) {
  auto plan = user_result(db::load_plan_input(conn, year, month));
  if (!plan) return std::unexpected(plan.error());
  auto rows = user_result(db::list_month_assignments(conn, year, month));
  if (!rows) return std::unexpected(rows.error());
  return MonthData{std::move(*plan), std::move(*rows)};
}

}  // namespace harvo::commands
