/*
 * Checks the recorded actual days against the document. The list must exist, and a second record
 * for the same person and date fails before that record is looked at. Each record's person and
 * date text come before its blocks, and the first failing check returns its text.
 */
#include "company/storage/actual_days_check.hpp"
#include "model/calendar.hpp"

#include <algorithm>
#include <set>
#include <utility>


namespace harvo::company {

Outcome<void> validate_actual_day(const Company& company, const ActualDay& day) {
  bool person = std::any_of(company.people.begin(), company.people.end(),
                            [&](const Person& p) { return p.staff.id == day.personId; });
  if (!person || !model::is_valid_date_text(day.date)) return std::unexpected(std::string(kActualPersonDate));
  // A record with no blocks passes; only its person and date are checked.
  for (const WorkBlock& b : day.blocks) {
    // Each block needs a known store and times that start within the day (0–1439) and end by the
    // next day's end (2880). Example: 1320 to 1800 with a 60-minute break starting at 1500 passes,
    // since 1560 ≤ 1800.
    bool store = std::any_of(company.stores.begin(), company.stores.end(),
                             [&](const Branch& s) { return s.id == b.storeId; });
    // A block without a break still places its break start inside the block.
    bool times = b.fromMin >= 0 && b.fromMin <= 1439 && b.fromMin < b.toMin && b.toMin <= 2880 && b.breakMin >= 0 &&
                 b.breakMin <= b.toMin - b.fromMin && b.fromMin <= b.breakStartMin &&
                 b.breakStartMin + b.breakMin <= b.toMin;
    if (!store || !times) return std::unexpected(std::string(kActualBlock));
  }
  return {};
}

Outcome<void> validate_actual_days(const Company& company) {
  if (!company.actualDays) return std::unexpected(std::string(kActualMissing));
  std::set<std::pair<std::int64_t, std::string>> seen;
  for (const ActualDay& day : *company.actualDays) {
    // The insert fails for a repeated person and date, so duplicates are found before that
    // record's own checks.
    if (!seen.insert({day.personId, day.date}).second) return std::unexpected(std::string(kActualDuplicate));
    if (auto r = validate_actual_day(company, day); !r) return r;
  }
  return {};
}

}  // namespace harvo::company
