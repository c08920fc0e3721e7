/*
 * Validates the planning policy against the document. The numeric limits come first, then the
 * person profiles: each person once, known, with a listed grade and an id that fits one CSV cell.
 * Then the shift classes: each store and pattern once, kind late or early, store known. It also
 * gives the seven-day range of epoch days holding a date, with weeks counted from January 1 of
 * that date's year.
 */
#include "company/storage/policy_check.hpp"

#include <set>

#include "model/calendar.hpp"

namespace harvo::company {
namespace {

bool is_grade(std::string_view g) { return g == "senior" || g == "middle" || g == "junior" || g == "unspecified"; }

// The id becomes one cell of the attendance CSV: it must not end the cell or the line.
bool is_jinjer_id(std::string_view id) {
  return id.size() <= 80 && id.find_first_of("\n\r,") == std::string_view::npos;
}

// Division that rounds toward negative infinity, where C++ `/` truncates toward zero. Example: a =
// -1, b = 7 gives q = 0 with remainder -1 and differing signs, so -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

Outcome<void> validate_planning_policy(const PlanningPolicy& policy, const Company& company) {
  // Only upper bounds are checked here: at most 6 rest days per block and 31 consecutive days.
  if (policy.restDaysPerBlock > 6 || policy.maxConsecutive > 31) return std::unexpected(std::string(kPolicyLimits));

  std::set<std::int64_t> person_ids;
  for (const Person& p : company.people) person_ids.insert(p.staff.id);
  std::set<std::int64_t> profiled;
  for (const PersonProfile& profile : policy.people) {
    bool ok = profiled.insert(profile.personId).second && person_ids.contains(profile.personId) &&
              is_grade(profile.grade) && is_jinjer_id(profile.jinjerId);
    if (!ok) return std::unexpected(std::string(kPolicyPeople));
  }

  std::set<std::int64_t> store_ids;
  for (const Branch& b : company.stores) store_ids.insert(b.id);
  std::set<std::pair<std::int64_t, std::int64_t>> classified;
  for (const ShiftClass& c : policy.shiftClasses) {
    bool ok = classified.insert({c.storeId, c.patternId}).second && (c.kind == "late" || c.kind == "early") &&
              store_ids.contains(c.storeId);
    if (!ok) return std::unexpected(std::string(kPolicyShiftClasses));
  }
  return {};
}

// The week starts at new_year + 7 × floor((day − new_year) / 7) and the range is half-open.
// Example: day = new_year + 10 gives [new_year + 7, new_year + 14).
std::pair<std::int64_t, std::int64_t> new_year_week_range(std::string_view date) {
  auto parsed = model::parse_date_text(date);
  model::Date d = parsed.value_or(model::Date{});
  std::int64_t day = model::epoch_day(d);
  std::int64_t new_year = model::epoch_day(model::Date{d.year, 1, 1});
  std::int64_t first = new_year + 7 * floor_div(day - new_year, 7);
  return {first, first + 7};
}

}  // namespace harvo::company
