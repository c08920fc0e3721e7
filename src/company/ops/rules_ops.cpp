/*
 * Two settings operations. rules_op validates the default travel time, the store-pair travel times
 * and the early patterns in full before writing any of them, then rewrites the early flag of
 * pattern duties from the request's month on. planning_policy_op checks a policy with
 * validate_planning_policy and replaces the company's policy whole.
 */
#include "company/ops/rules_ops.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "company/storage/policy_check.hpp"

namespace harvo::company {
namespace {

constexpr std::int64_t kMaxTravelMinutes = 180;

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// 0 through 180 minutes inclusive.
bool travel_minutes_ok(std::int64_t minutes) { return minutes >= 0 && minutes <= kMaxTravelMinutes; }

}  // namespace

Outcome<Changed> rules_op(OpContext& ctx) {
  Company& company = ctx.company;
  auto default_minutes = company_arg<std::int64_t>(ctx.payload, "defaultTravelMinutes");
  if (!default_minutes) return std::unexpected(default_minutes.error());
  auto travel = company_arg<std::vector<Travel>>(ctx.payload, "travel");
  if (!travel) return std::unexpected(travel.error());
  auto early = company_arg<std::vector<EarlyPattern>>(ctx.payload, "earlyPatterns");
  if (!early) return std::unexpected(early.error());

  if (!travel_minutes_ok(*default_minutes)) return fail(kTravelDefault);
  auto is_store = [&](std::int64_t id) { return std::ranges::find(company.stores, id, &Branch::id) != company.stores.end(); };
  std::set<std::pair<std::int64_t, std::int64_t>> pairs;
  for (const Travel& t : *travel) {
    // std::minmax makes a pair unordered, so 2→5 and 5→2 count as the same pair and the second one
    // fails.
    if (t.storeA == t.storeB || !travel_minutes_ok(t.minutes) || !is_store(t.storeA) || !is_store(t.storeB) ||
        !pairs.insert(std::minmax(t.storeA, t.storeB)).second) {
      return fail(kTravelPairs);
    }
  }

  // Early patterns are checked against the plan inputs of the request's month: a pattern counts
  // only if that store's plan has it.
  auto plans = build_store_plan_inputs(company, ctx.year, ctx.month);
  if (!plans) return std::unexpected(plans.error());
  for (const EarlyPattern& e : *early) {
    auto plan = plans->find(e.storeId);
    if (plan == plans->end() ||
        std::ranges::find(plan->second.patterns, e.patternId, &model::ShiftPattern::id) == plan->second.patterns.end()) {
      return fail(kEarlyPatterns);
    }
  }

  company.defaultTravelMinutes = *default_minutes;
  company.travel = std::move(*travel);
  company.earlyPatterns = std::move(*early);

  // The early flag is taken from these settings when a duty is built; duties of earlier months
  // keep the flag they were built with.
  const std::string first_day = month_prefix(ctx.year, ctx.month) + "01";
  for (Duty& d : company.duties) {
    // Dates are compared as text against the month's first day; duties without a pattern keep
    // their flag.
    if (!d.patternId || d.date < first_day) continue;
    // A duty is early exactly when its store and pattern match one of the new settings, so a flag
    // can turn off as well as on.
    d.early = std::ranges::any_of(company.earlyPatterns, [&](const EarlyPattern& e) {
      return e.storeId == d.storeId && e.patternId == *d.patternId;
    });
  }
  return Changed{};
}

Outcome<Changed> planning_policy_op(OpContext& ctx) {
  auto policy = company_arg<PlanningPolicy>(ctx.payload, "policy");
  if (!policy) return std::unexpected(policy.error());
  if (auto ok = validate_planning_policy(*policy, ctx.company); !ok) return std::unexpected(ok.error());
  ctx.company.planningPolicy = std::move(*policy);
  return Changed{};
}

}  // namespace harvo::company
