/*
 * Checks every headcount of a month's plan against the save limits, and clamps them. One walker
 * visits the legacy need counts first, then each time need's total and role counts in the weekday
 * needs, the profiles and the date needs. The check and the clamp pass it different visitors. The
 * same template serves a const plan for reading and a mutable one for clamping.
 */
#include "model/plan_limits.hpp"

#include <algorithm>

#include "model/time_checks.hpp"

namespace harvo::model {
namespace {

// Calls `visit(count, most)` for every headcount of the plan; stops when it answers false.
template <class Plan, class Visit>
bool each_headcount(Plan& plan, Visit visit) {
  // Legacy cells are held to kMostNeedCount. Time needs and their roles are held to kMaxHeadcount.
  for (auto& need : plan.needs) {
    if (!visit(need.count, kMostNeedCount)) return false;
  }
  auto time_needs = [&](auto& needs) {
    for (auto& need : needs) {
      if (!visit(need.total, kMaxHeadcount)) return false;
      for (auto& role : need.roles) {
        if (!visit(role.count, kMaxHeadcount)) return false;
      }
    }
    return true;
  };
  // A weekday without needs is an empty optional and is skipped.
  for (auto& day : plan.rules.weekdayNeeds) {
    if (day && !time_needs(*day)) return false;
  }
  for (auto& profile : plan.rules.profiles) {
    if (!time_needs(profile.needs)) return false;
  }
  for (auto& date : plan.rules.dateNeeds) {
    if (!time_needs(date.needs)) return false;
  }
  return true;
}

}  // namespace

bool keeps_headcount_limits(const PlanInput& plan) {
  return each_headcount(plan, [](std::int64_t count, std::int64_t most) { return count >= 0 && count <= most; });
}

void hold_headcount_limits(PlanInput& plan) {
  each_headcount(plan, [](std::int64_t& count, std::int64_t most) {
    // For example, -3 becomes 0, and a count above `most` becomes `most`. The visitor answers true
    // each time, so every count is visited.
    count = std::clamp<std::int64_t>(count, 0, most);
    return true;
  });
}

const PlanInput& within_headcount_limits(const PlanInput& plan, std::optional<PlanInput>& held) {
  // When the plan keeps the limits, no copy is made. Otherwise the returned reference points into
  // `held`, so `held` must outlive its use.
  if (keeps_headcount_limits(plan)) return plan;
  held = plan;
  hold_headcount_limits(*held);
  return *held;
}

}  // namespace harvo::model
