/*
 * Person totals come from the duties whose date starts with the month's prefix, grouped by person
 * once and then read per person in people order. Store coverage runs one StoreMeter over each
 * plan's days.
 */
#include "company/planner/summaries.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "company/planner/duty_time.hpp"
#include "company/planner/shortfall.hpp"

namespace harvo::company {

std::vector<PersonSummary> person_month_summaries(const Company& company, std::int32_t year, std::uint32_t month) {
  const std::string prefix = month_prefix(year, month);
  std::unordered_map<std::int64_t, std::vector<const Duty*>> month_duties;
  for (const Duty& d : company.duties) {
    if (starts_with(d.date, prefix)) month_duties[d.personId].push_back(&d);
  }
  std::vector<PersonSummary> out;
  out.reserve(company.people.size());
  for (const Person& p : company.people) {
    PersonSummary s;
    s.personId = p.staff.id;
    std::vector<std::string_view> dates;
    if (auto it = month_duties.find(p.staff.id); it != month_duties.end()) {
      for (const Duty* d : it->second) {
        s.minutes += work_minutes(*d);
        if (d->early) ++s.earlyCount;
        // A duty at any store other than the person's home store counts as help.
        if (d->storeId != p.homeStoreId) ++s.helpCount;
        dates.push_back(d->date);
      }
    }
    std::sort(dates.begin(), dates.end());
    // Dates are counted after deduplication, so two duties on one date count as one day.
    s.days = std::unique(dates.begin(), dates.end()) - dates.begin();
    out.push_back(s);
  }
  return out;
}

std::vector<StoreDays> store_day_coverage(const Company& company, const StorePlans& plans) {
  std::vector<StoreDays> out;
  out.reserve(plans.size());
  for (const auto& [store, plan] : plans) {
    StoreMeter meter(company, plan, store);
    StoreDays entry;
    entry.storeId = store;
    entry.days.reserve(plan.days.size());
    // staffing returns the meter's scratch result, which the next call overwrites, so each day is
    // copied into the entry at once.
    for (std::size_t day = 0; day < plan.days.size(); ++day) entry.days.push_back(meter.staffing(day));
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace harvo::company
