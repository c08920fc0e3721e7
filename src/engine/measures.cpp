/*
 * Computes the month-level figures the planners size themselves by: the summed daily peak need, a
 * time budget and stall limit derived from it, and how far a person's working streak reaches into
 * the neighbouring months. Each function only reads the plan input and keeps no state.
 */
#include "engine/measures.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "model/calendar.hpp"

namespace harvo::engine {

std::int64_t total_need(const model::PlanInput& plan) {
  // The legacy cells summed per day in one pass, so the month costs days + cells.
  std::vector<std::int64_t> legacy(plan.days.size(), 0);
  for (const model::PlanNeed& n : plan.needs) {
    if (n.day < legacy.size()) legacy[n.day] += n.count;
  }
  // An empty need list gives 0, otherwise the largest `total`, so a day whose windows need 2, 4
  // and 3 people adds 4.
  auto peak = [](const std::vector<model::TimeNeed>& needs) {
    std::int64_t best = 0;
    for (std::size_t i = 0; i < needs.size(); ++i) best = i == 0 ? needs[i].total : std::max(best, needs[i].total);
    return best;
  };
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < plan.days.size(); ++i) {
    const model::PlanDay& d = plan.days[i];
    if (!d.open) continue;
    const model::DateNeeds* dated = nullptr;
    // A date entry wins over the weekday entry, which wins over the legacy cells; only the first
    // entry with a matching date counts.
    for (const auto& dn : plan.rules.dateNeeds) {
      if (dn.date == d.date) {
        dated = &dn;
        break;
      }
    }
    const auto& week = plan.rules.weekdayNeeds;
    if (dated) {
      sum += peak(dated->needs);
    } else if (d.weekday < week.size() && week[d.weekday]) {
      sum += peak(*week[d.weekday]);
    } else {
      sum += legacy[i];
    }
  }
  return sum;
}

EngineBudget engine_budget_for(std::int64_t total, std::uint64_t staff_count) {
  const std::uint64_t t = total > 0 ? static_cast<std::uint64_t>(total) : 0;
  const std::uint64_t s = std::max<std::uint64_t>(staff_count, 1);
  // Saturates instead of wrapping, so very large inputs simply reach the caps below.
  const std::uint64_t product =
      t > std::numeric_limits<std::uint64_t>::max() / s ? std::numeric_limits<std::uint64_t>::max() : t * s;
  // Example: need 300 with 20 staff gives n = 600, so 3600 + 400 ms and a stall limit capped at
  // 300000; need 30 with 5 staff gives n = 15, so the floors apply: 500 ms and 20000 steps.
  const std::uint64_t n = product / 10;
  auto times = [](std::uint64_t n, std::uint64_t k) {
    return n > std::numeric_limits<std::uint64_t>::max() / k ? std::numeric_limits<std::uint64_t>::max() : n * k;
  };
  EngineBudget b;
  b.budgetMs = std::min<std::uint64_t>(std::max<std::uint64_t>(times(n, 6), 100), 9600) + 400;
  b.stallLimit = std::min<std::uint64_t>(std::max<std::uint64_t>(times(n, 500), 20000), 300000);
  return b;
}

EngineBudget engine_budget(const model::PlanInput& plan) {
  return engine_budget_for(total_need(plan), plan.staff.size());
}

AdjacentRun adjacent_run(const model::PlanInput& plan, std::int64_t staff_id) {
  std::set<std::string> worked;
  for (const auto& a : plan.adjacentAssignments) {
    if (a.staffId == staff_id && a.kind != "rest") worked.insert(a.date);
  }
  AdjacentRun run;
  const auto prev = model::previous_month(plan.year, plan.month);
  // Counts back from the last day and stops at the first day without work; the loop ends after day
  // 1 because the unsigned d then reaches 0.
  for (std::uint32_t d = model::days_in_month(prev.year, prev.month); d >= 1; --d) {
    if (!worked.contains(model::format_date_text({prev.year, prev.month, d}))) break;
    ++run.before;
  }
  const auto next = model::next_month(plan.year, plan.month);
  const std::uint32_t last = model::days_in_month(next.year, next.month);
  for (std::uint32_t d = 1; d <= last; ++d) {
    if (!worked.contains(model::format_date_text({next.year, next.month, d}))) break;
    ++run.after;
  }
  return run;
}

}  // namespace harvo::engine
