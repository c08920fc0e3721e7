/*
 * Checks one person record against fixed ranges and word lists and against the company's stores,
 * returning the first failed check's message and changing nothing. StoreRoles keeps a reference to
 * the store list and caches each store's role ids after loading that store's snapshot once, so one
 * StoreRoles can serve many people. The overload taking the store list builds a fresh StoreRoles
 * for each call.
 */
#include "company/ops/person_check.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "company/storage/snapshot.hpp"
#include "db/staff.hpp"
#include "error_text.hpp"
#include "model/calendar.hpp"
#include "model/time_checks.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

// Minutes in a 31-day month: 31 × 1440 = 44640, the largest accepted maxMonthMinutes.
constexpr std::int64_t kMaxMonthMinutes = 31 * 1440;
constexpr std::int64_t kMaxEarlyCount = 300;

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

// A set of seven bits: 0 through 127.
bool is_weekday_set(std::int64_t bits) { return bits >= 0 && bits <= 127; }

// An unset value never counts as negative.
bool negative(const std::optional<std::int64_t>& v) { return v && *v < 0; }

}  // namespace

bool StoreRoles::has_store(std::int64_t store_id) const {
  return std::ranges::find(stores_, store_id, &Branch::id) != stores_.end();
}

// A cached store returns at once; otherwise its snapshot is loaded and its roles read. The pointer
// stays valid while the StoreRoles lives, since std::map does not move elements on insert.
Outcome<const std::vector<std::int64_t>*> StoreRoles::role_ids(std::int64_t store_id) {
  if (auto known = known_.find(store_id); known != known_.end()) return &known->second;
  auto branch = std::ranges::find(stores_, store_id, &Branch::id);
  if (branch == stores_.end()) return fail(kPersonStoreMissing);
  auto conn = load_store_snapshot(*branch);
  if (!conn) return std::unexpected(conn.error());
  auto roles = db::read_roles(*conn);
  if (!roles) return std::unexpected(user_error_text(roles.error()));
  std::vector<std::int64_t> ids;
  for (const auto& role : *roles) ids.push_back(role.id);
  return &known_.emplace(store_id, std::move(ids)).first->second;
}

Outcome<void> validate_person(const Person& person, StoreRoles& roles) {
  const model::Staff& s = person.staff;
  // Length counts code points, not bytes, and a name of only white space counts as empty.
  if (text::trim_white_space(s.name).empty() || text::code_point_count(s.name) > 80) return fail(kPersonName);
  if (!one_of(s.status, {"active", "leave", "retired"}) ||
      !one_of(s.employment, {"full_time", "part_time", "part", "other"})) {
    return fail(kPersonStatus);
  }
  if (!is_weekday_set(s.availableWeekdays) || !is_weekday_set(s.fixedWeekdays)) return fail(kPersonWeekdays);
  if ((s.startedOn && !model::is_valid_date_text(*s.startedOn)) || (s.birthday && !model::is_valid_date_text(*s.birthday))) {
    return fail(kPersonDates);
  }
  // From lies in 0..1439 and to in 1..2880, so a window may run past midnight, e.g. 1320 to 1560;
  // from must be strictly before to when both are set.
  if ((s.availableFrom && (*s.availableFrom < 0 || *s.availableFrom > 1439)) ||
      (s.availableTo && (*s.availableTo < 1 || *s.availableTo > 2880)) ||
      (s.availableFrom && s.availableTo && *s.availableFrom >= *s.availableTo)) {
    return fail(kPersonWindow);
  }
  if (s.weeklyHours) {
    if (auto week = model::validate_weekday_needs(*s.weeklyHours); !week) return std::unexpected(week.error());
  }
  for (const auto* v : {&s.desiredDays, &s.desiredHours, &s.maxConsecutive, &s.hourlyWage, &s.monthlyWage,
                        &s.commuteFee, &s.allowance, &person.maxMonthMinutes, &person.maxEarlyCount}) {
    if (negative(*v)) return fail(kPersonNegative);
  }
  if ((person.maxMonthMinutes && *person.maxMonthMinutes > kMaxMonthMinutes) ||
      (person.maxEarlyCount && *person.maxEarlyCount > kMaxEarlyCount)) {
    return fail(kPersonLimits);
  }
  std::set<std::int64_t> seen;
  // Each store may appear once and must exist; every role chosen for it must be among that store's
  // role ids.
  for (const Membership& m : person.memberships) {
    if (!seen.insert(m.storeId).second) return fail(kPersonStoreTwice);
    if (!roles.has_store(m.storeId)) return fail(kPersonStoreMissing);
    auto ids = roles.role_ids(m.storeId);
    if (!ids) return std::unexpected(ids.error());
    for (std::int64_t role : m.roleIds) {
      if (std::ranges::find(**ids, role) == (*ids)->end()) return fail(kPersonRoles);
    }
  }
  // The home store must be one of the memberships, so a person with none cannot pass.
  if (!seen.contains(person.homeStoreId)) return fail(kPersonHome);
  return {};
}

Outcome<void> validate_person(const Person& person, const std::vector<Branch>& stores) {
  StoreRoles roles(stores);
  return validate_person(person, roles);
}

}  // namespace harvo::company
