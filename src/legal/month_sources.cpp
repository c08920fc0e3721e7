/*
 * Builds a store month's worked-day rows from its plan and shift cells, and on the actual basis
 * from its actual work records too. Those rows then feed a month's overtime totals and a report
 * window's check input. Each function stops at the first failed read and returns that error
 * unchanged, with no partial result. Cost totals read three months so that weeks crossing the
 * month's edges are whole, then keep only the middle month.
 */
#include "legal/month_sources.hpp"

#include <utility>

#include "db/actual_work.hpp"
#include "db/legal_settings.hpp"
#include "db/plan_input.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "legal/work_rows.hpp"
#include "model/calendar.hpp"

namespace harvo::legal {

db::Result<std::vector<model::WorkDayRow>> month_work_rows(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                                       bool actual_basis, std::int64_t night_from,
                                                       std::int64_t night_to) {
  // The plan and the cells are read on both bases, and the actual records only overlay them. On
  // the plan basis `actual` stays empty, so build_work_rows sees no records.
  auto plan = db::load_plan_input(conn, year, month);
  if (!plan) return std::unexpected(plan.error());
  auto cells = db::list_month_assignments(conn, year, month);
  if (!cells) return std::unexpected(cells.error());
  std::vector<model::ActualWork> actual;
  if (actual_basis) {
    auto records = db::list_actual_work(conn, year, month);
    if (!records) return std::unexpected(records.error());
    actual = std::move(*records);
  }
  return build_work_rows(*plan, *cells, actual, night_from, night_to, actual_basis);
}

db::Result<std::vector<MonthTotal>> month_cost_totals(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                                  bool actual_basis, const model::LegalSettings& settings) {
  // A week's excess goes to the month of its seventh day. A week from 29 January to 4 February
  // therefore counts in February, but it needs January's days to be counted whole.
  const model::YearMonth before = model::previous_month(year, month);
  const model::YearMonth after = model::next_month(year, month);
  std::vector<LegalDayEntry> entries;
  for (model::YearMonth ym : {before, model::YearMonth{year, month}, after}) {
    auto rows = month_work_rows(conn, ym.year, ym.month, actual_basis, settings.nightFromMin, settings.nightToMin);
    if (!rows) return std::unexpected(rows.error());
    auto more = legal_day_entries(*rows, settings);
    entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  // The period runs from the first day of the month before to the last day of the month after,
  // both inclusive.
  auto [from, to] = model::month_span_days(before.year, before.month, after.year, after.month);
  std::vector<MonthTotal> out;
  for (MonthTotal& t : monthly_work_totals(entries, settings, from, to)) {
    // The neighbouring months' totals are only a by-product and are dropped here.
    if (t.year == year && t.month == month) out.push_back(std::move(t));
  }
  return out;
}

db::Result<std::vector<WageRate>> load_wage_rates(db::Connection& conn) {
  auto settings = db::load_legal_settings(conn);
  if (!settings) return std::unexpected(settings.error());
  return wage_rates_from_settings(*settings);
}

db::Result<LegalCheckInput> load_check_input(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                         const std::string& basis, const model::LegalSettings& settings) {
  auto staff = db::read_staff(conn, true);
  if (!staff) return std::unexpected(staff.error());
  // Any basis text other than exactly "actual" reads the plan basis.
  const bool actual_basis = basis == "actual";
  std::vector<MonthRows> window;
  for (model::YearMonth ym : report_window(year, month, settings)) {
    auto rows = month_work_rows(conn, ym.year, ym.month, actual_basis, settings.nightFromMin, settings.nightToMin);
    if (!rows) return std::unexpected(rows.error());
    window.push_back({ym, std::move(*rows)});
  }
  return assemble_check_input(std::move(*staff), window, year, month, basis, settings);
}

}  // namespace harvo::legal
