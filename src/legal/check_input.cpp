/*
 * Chooses which months a one-month labour-law report must load and merges their worked days into
 * one LegalCheckInput. report_window yields the month list. The caller loads each month's rows and
 * hands them back as MonthRows, oldest first, to assemble_check_input.
 */
#include "legal/check_input.hpp"

#include <utility>

namespace harvo::legal {

std::vector<model::YearMonth> report_window(std::int32_t year, std::uint32_t month,
                                            const model::LegalSettings& settings) {
  model::YearMonth ym{year, month};
  // Steps back months_to_look_back months. For example, report month 3 with agreement start month
  // 4 steps back 11 months, giving 13 months in all.
  for (std::int32_t i = months_to_look_back(month, settings); i > 0; --i) ym = model::previous_month(ym.year, ym.month);
  std::vector<model::YearMonth> out{ym};
  while (!(ym.year == year && ym.month == month)) {
    ym = model::next_month(ym.year, ym.month);
    out.push_back(ym);
  }
  out.push_back(model::next_month(year, month));
  return out;
}

LegalCheckInput assemble_check_input(std::vector<model::Staff> staff, const std::vector<MonthRows>& window,
                                     std::int32_t year, std::uint32_t month, std::string basis,
                                     const model::LegalSettings& settings) {
  LegalCheckInput in;
  in.staff = std::move(staff);
  in.basis = std::move(basis);
  in.year = year;
  in.month = month;
  for (const MonthRows& m : window) {
    if (m.month.year == year && m.month.month == month) in.rows = m.rows;
    auto entries = legal_day_entries(m.rows, settings);
    in.entries.insert(in.entries.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  }
  // An empty window starts the period at the report month; otherwise it starts at the first loaded
  // month. Either way the span is taken through the month after the report month.
  const model::YearMonth first = window.empty() ? model::YearMonth{year, month} : window.front().month;
  const model::YearMonth after = model::next_month(year, month);
  std::tie(in.periodStart, in.periodEnd) = model::month_span_days(first.year, first.month, after.year, after.month);
  for (MonthTotal& t : monthly_work_totals(in.entries, settings, in.periodStart, in.periodEnd)) {
    // Only the report month is left out here, so the loaded month after it stays in otherMonths.
    if (t.year == year && t.month == month) continue;
    in.otherMonths.push_back(std::move(t));
  }
  return in;
}

}  // namespace harvo::legal
