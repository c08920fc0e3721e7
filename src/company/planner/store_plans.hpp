#pragma once

// The month's plan input of every member store, re-pointed at the company's people: inside these
// plan inputs every staff id is a person id. Everything that plans or checks duties across stores
// works on this map; a command builds it once and hands it to every step.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/records.hpp"
#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/parse.hpp"
#include "model/plan_input.hpp"
#include "model/scheduling_rules.hpp"

namespace harvo::company {

// Store id -> that store's plan input of the month, in ascending store id.
using StorePlans = std::map<std::int64_t, model::PlanInput>;

struct DatePosition {
  bool found = false;
  std::size_t index = 0;
};

// The first day whose date text equals `date` byte for byte.
DatePosition date_position(const std::vector<model::PlanDay>& days, std::string_view date);

// The store's pairs to keep apart, from store staff ids to person ids; a pair whose side has no
// link, or whose two sides are one person, is dropped.
std::vector<model::StaffPair> person_staff_pairs(const std::vector<model::StaffPair>& pairs, std::int64_t branch_id,
                                                 const std::vector<SourceLink>& sources);

// Whether the person may be given a duty on the day at all (the day's opening is not looked at).
bool company_day_available(const Person& person, const model::Staff& staff, const model::PlanDay& day,
                           const Company& company);

// The person as a planner sees them in one store; nothing when they are no member of it.
std::optional<model::PlanStaff> company_plan_staff(const Person& person, std::int64_t branch_id,
                                                   const std::vector<model::PlanDay>& days, const Company& company);

// Replaces the staff-related parts of a store's own plan input by the company's.
void point_plan_at_people(model::PlanInput& plan, std::int64_t branch_id, const Company& company);

// Every member store's plan input of the month, or the first failure's text (no partial map).
// `bound`: a document from elsewhere, whose stores' texts are held to it (json/parse.hpp).
Outcome<StorePlans> build_store_plan_inputs(const Company& company, std::int32_t year,
                                                               std::uint32_t month, const json::Bound* bound = nullptr);
// The same, also handing back each member store's loaded database in the order of
// `company.stores` (only read from), for a caller that reads more of those tables.
Outcome<StorePlans> build_store_plan_inputs(const Company& company, std::int32_t year,
                                                               std::uint32_t month,
                                                               std::vector<db::Connection>& loaded);

}  // namespace harvo::company
