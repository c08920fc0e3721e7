/*
 * Decides whether a store's rows still keep the save rules, cheapest check first. One query finds
 * any need count, default or override, that is not an integer or lies outside zero to
 * model::kMostNeedCount. Then the scheduling rules are checked against the roles, staff and shift
 * patterns as read, and last each person's weekly hours.
 */
#include "db/store_values.hpp"

#include "db/conditions.hpp"
#include "db/scheduling.hpp"
#include "db/staff.hpp"
#include "model/store_records.hpp"
#include "model/time_checks.hpp"

namespace harvo::db {

Result<bool> keeps_save_rules(Connection& store, const json::Bound& bound) {
  // save_needs and save_need_override store whole numbers, a count above the most as the most.
  auto counts_broken = store.query_value<bool>(
      "SELECT EXISTS(SELECT 1 FROM need_default WHERE typeof(count) <> 'integer' OR count NOT BETWEEN 0 AND ?1) "
      "OR EXISTS(SELECT 1 FROM need_override WHERE typeof(count) <> 'integer' OR count NOT BETWEEN 0 AND ?1)",
      model::kMostNeedCount);
  // A read failure is passed on as the error, while a broken count answers false at once without
  // reading the rest.
  if (!counts_broken) return std::unexpected(counts_broken.error());
  if (*counts_broken) return false;

  auto rules = load_scheduling_rules(store, &bound);
  if (!rules) return std::unexpected(rules.error());
  auto roles = read_roles(store);
  if (!roles) return std::unexpected(roles.error());
  auto staff = read_staff(store, true, &bound);
  if (!staff) return std::unexpected(staff.error());
  auto patterns = list_shift_patterns(store);
  if (!patterns) return std::unexpected(patterns.error());
  if (!check_scheduling_rules(*rules, *roles, *staff, *patterns)) return false;

  for (const model::Staff& person : *staff) {
    if (person.weeklyHours && !model::validate_weekday_needs(*person.weeklyHours)) return false;
  }
  return true;
}

}  // namespace harvo::db
