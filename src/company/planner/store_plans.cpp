/*
 * Turns a store's own plan input into one about the company's people. Its keep-apart pairs are
 * translated through the source links. Each person who is a member of the store becomes plan staff
 * with that membership's roles. Availability, fixed days and rest wishes are worked out day by day
 * from the person's record and the company's wishes.
 */
#include "company/planner/store_plans.hpp"

#include <algorithm>

namespace harvo::company {

DatePosition date_position(const std::vector<model::PlanDay>& days, std::string_view date) {
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (days[i].date == date) return {true, i};
  }
  // When no day matches, found is false and index is 0.
  return {};
}

namespace {

bool has_wish(const Company& company, std::int64_t person_id, const std::string& date, std::string_view kind) {
  return std::any_of(company.wishes.begin(), company.wishes.end(), [&](const model::DayWish& w) {
    return w.staffId == person_id && w.date == date && w.kind == kind;
  });
}

}  // namespace

std::vector<model::StaffPair> person_staff_pairs(const std::vector<model::StaffPair>& pairs, std::int64_t branch_id,
                                                 const std::vector<SourceLink>& sources) {
  std::vector<model::StaffPair> out;
  for (const model::StaffPair& p : pairs) {
    auto a = linked_person(sources, branch_id, p.staffA);
    auto b = linked_person(sources, branch_id, p.staffB);
    // A pair whose sides both link to the same person, or whose side has no link, is dropped.
    if (a && b && *a != *b) out.push_back({*a, *b, p.sameDay});
  }
  return out;
}

bool company_day_available(const Person& person, const model::Staff& staff, const model::PlanDay& day,
                           const Company& company) {
  if (!person.conditionsConfirmed) return false;
  if (staff.status != "active") return false;
  // Dates are compared as text, which orders them correctly only when both use the same
  // fixed-width format.
  if (staff.startedOn && *staff.startedOn > day.date) return false;
  const std::uint32_t wd = day.weekday;
  // A weekly hours entry for the weekday decides alone, and an empty one means unavailable.
  // Without an entry, the weekday's bit in availableWeekdays decides, e.g. weekday 2 needs the bit
  // worth 4.
  if (staff.weeklyHours && wd < staff.weeklyHours->size() && (*staff.weeklyHours)[wd]) {
    if ((*staff.weeklyHours)[wd]->empty()) return false;
  } else if (wd >= 64 || ((staff.availableWeekdays >> wd) & 1) == 0) {
    return false;
  }
  // A must_rest wish on the date makes the day unavailable even when the weekday allows it.
  return !has_wish(company, staff.id, day.date, "must_rest");
}

std::optional<model::PlanStaff> company_plan_staff(const Person& person, std::int64_t branch_id,
                                                   const std::vector<model::PlanDay>& days, const Company& company) {
  auto m = std::find_if(person.memberships.begin(), person.memberships.end(),
                        [&](const Membership& x) { return x.storeId == branch_id; });
  if (m == person.memberships.end()) return std::nullopt;
  model::PlanStaff out;
  out.staff = person.staff;
  // Roles come from the membership in this store, not from the person's staff record.
  out.staff.roleIds = m->roleIds;
  out.availableDays.reserve(days.size());
  out.fixedDays.reserve(days.size());
  out.preferRestDays.reserve(days.size());
  for (const model::PlanDay& d : days) {
    out.availableDays.push_back(company_day_available(person, out.staff, d, company));
    out.fixedDays.push_back(d.weekday < 64 && ((out.staff.fixedWeekdays >> d.weekday) & 1) != 0);
    out.preferRestDays.push_back(has_wish(company, out.staff.id, d.date, "prefer_rest"));
  }
  out.timeWishes.assign(days.size(), std::nullopt);
  return out;
}

void point_plan_at_people(model::PlanInput& plan, std::int64_t branch_id, const Company& company) {
  // The plan takes every company wish and drops its adjacent assignments. Its staff are rebuilt in
  // the order of the company's people, skipping non-members.
  plan.allWishes = company.wishes;
  plan.adjacentAssignments.clear();
  plan.rules.pairs = person_staff_pairs(plan.rules.pairs, branch_id, company.sources);
  plan.staff.clear();
  for (const Person& p : company.people) {
    if (auto s = company_plan_staff(p, branch_id, plan.days, company)) plan.staff.push_back(std::move(*s));
  }
}

}  // namespace harvo::company
