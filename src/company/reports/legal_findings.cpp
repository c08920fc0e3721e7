/*
 * Runs the labour-law check for each person over a window of whole months set by the home store's
 * settings and joins the results. Each person's rows are cut to the window. The whole window
 * becomes day entries and monthly totals, and the totals of months other than the report month are
 * passed on. Only the report month's rows go in as the month's rows.
 */
#include "company/reports/legal_findings.hpp"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

#include "company/commands/operation.hpp"
#include "legal/work_totals.hpp"
#include "model/calendar.hpp"

namespace harvo::company {

LegalWindow legal_window(std::int32_t year, std::uint32_t month, const model::LegalSettings& s) {
  const std::int64_t since_start = legal::months_into_agreement_year(month, s.otYearStartMonth);
  // The window goes back at least one month. With a look-back of 5 for June 2024, it runs from
  // 2024-01-01 to 2024-07-31.
  const std::int64_t back = std::max<std::int64_t>({legal::average_look_back(s), since_start, 1});
  model::YearMonth first{year, month};
  for (std::int64_t i = 0; i < back; ++i) first = model::previous_month(first.year, first.month);
  const model::YearMonth after = model::next_month(year, month);
  const model::Date last{after.year, after.month, model::days_in_month(after.year, after.month)};

  LegalWindow w;
  w.firstDate = model::format_date_text({first.year, first.month, 1});
  w.lastDate = model::format_date_text(last);
  std::tie(w.firstDay, w.lastDay) = model::month_span_days(first.year, first.month, after.year, after.month);
  return w;
}

legal::LegalReport company_legal_findings(const std::vector<Person>& people, const std::vector<model::WorkDayRow>& rows,
                                          const MemberSettingsMap& settings, std::int32_t year, std::uint32_t month,
                                          const std::string& basis) {
  legal::LegalReport out;
  const std::string prefix = month_prefix(year, month);
  for (const Person& person : people) {
    auto home = settings.find(person.homeStoreId);
    // People whose home store has no settings contribute nothing to the report.
    if (home == settings.end()) continue;
    const model::LegalSettings& s = home->second.legal;
    const LegalWindow window = legal_window(year, month, s);

    legal::LegalCheckInput in;
    in.staff = {person.staff};
    std::vector<model::WorkDayRow> window_rows;
    for (const model::WorkDayRow& r : rows) {
      // Dates compare as text, which orders `YYYY-MM-DD` like dates.
      if (r.staffId != person.staff.id || r.date < window.firstDate || r.date > window.lastDate) continue;
      window_rows.push_back(r);
      if (r.date.starts_with(prefix)) in.rows.push_back(r);
    }
    in.entries = legal::legal_day_entries(window_rows, s);
    for (legal::MonthTotal& t : legal::monthly_work_totals(in.entries, s, window.firstDay, window.lastDay)) {
      // The report month's own total is left out of `otherMonths`.
      if (t.year == year && t.month == month) continue;
      in.otherMonths.push_back(std::move(t));
    }
    in.basis = basis;
    in.periodStart = window.firstDay;
    in.periodEnd = window.lastDay;
    in.year = year;
    in.month = month;

    legal::LegalReport one = legal::check_labor_law(in, s);
    std::ranges::move(one.findings, std::back_inserter(out.findings));
    std::ranges::move(one.month, std::back_inserter(out.month));
    std::ranges::move(one.avgDetail, std::back_inserter(out.avgDetail));
    // Each flag is set when any person's check set it.
    out.flexSkipped = out.flexSkipped || one.flexSkipped;
    out.no36 = out.no36 || one.no36;
  }
  return out;
}

}  // namespace harvo::company
