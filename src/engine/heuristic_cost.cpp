/*
 * Scores a heuristic planner state, lower being better: 10000 per unfilled slot, per-person
 * penalties, per-day coverage shortfalls and two spread terms. CostContext precomputes from the
 * plan what stays fixed during a search. CostTracker caches each person's and each day's cost with
 * their sums, so a move only recomputes the people and days it touched. A trial calls begin_trial,
 * then person_changed and day_changed for each touched item after the state has changed, then
 * total; rollback returns the cache to the snapshot when the move is undone. heuristic_cost builds
 * a fresh tracker for a one-off score.
 */
#include "engine/heuristic_cost.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace harvo::engine {

namespace {

// Floating terms become integers by truncation; too large saturates, not-a-number is 0.
std::int64_t truncate_term(double v) {
  if (std::isnan(v)) return 0;
  // Values at or above 2^63 saturate, since casting them to int64 would be undefined.
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::int64_t day_minimum(const model::CoverageGroup& g, const std::string& kind) {
  if (kind == "busy") return g.busy;
  if (kind == "quiet") return g.quiet;
  return g.normal;
}

bool shares_role(const std::vector<model::Id>& a, const std::vector<model::Id>& b) {
  for (model::Id x : a) {
    if (std::find(b.begin(), b.end(), x) != b.end()) return true;
  }
  return false;
}

}  // namespace

CostContext::CostContext(const model::PlanInput& plan, const HeuristicState& state) {
  const std::size_t n_days = plan.days.size();
  weekend_day.resize(n_days);
  for (std::size_t d = 0; d < n_days; ++d) weekend_day[d] = plan.days[d].weekday == 6 || plan.days[d].weekday == 0;
  for (const model::PlanStaff& ps : plan.staff) {
    // The same target the planner uses: desired days or the shared target, at least 1.
    std::int64_t t = ps.staff.desiredDays ? *ps.staff.desiredDays : state.target_days;
    target.push_back(std::max<std::int64_t>(t, 1));
    max_run.push_back(ps.staff.maxConsecutive ? *ps.staff.maxConsecutive : 6);
    bool wa = false;
    // A person counts as weekend-available when available on at least one weekend day of the
    // month; only such people enter the weekend spread.
    for (std::size_t d = 0; d < n_days && d < ps.availableDays.size(); ++d) {
      if (weekend_day[d] && ps.availableDays[d]) wa = true;
    }
    weekend_available.push_back(wa);
  }
  for (const Slot& s : state.slots) {
    std::int32_t found = -1;
    for (std::size_t p = 0; p < plan.patterns.size(); ++p) {
      if (plan.patterns[p].id == s.patternId) {
        found = static_cast<std::int32_t>(p);
        break;
      }
    }
    // The slot's pattern position in the plan, or -1 when the pattern is unknown, which counts as
    // zero hours.
    slot_pattern.push_back(found);
  }
  for (const model::CoverageGroup& g : plan.coverage) {
    std::vector<std::int64_t> mins(n_days, 0);
    for (std::size_t d = 0; d < n_days; ++d) {
      // Closed days keep a minimum of 0 and so never cost coverage.
      if (plan.days[d].open) mins[d] = day_minimum(g, plan.days[d].kind);
    }
    group_minimum.push_back(std::move(mins));
    std::vector<bool> members;
    // Membership means any shared role, whatever role the person's slots are for.
    for (const model::PlanStaff& ps : plan.staff) members.push_back(shares_role(ps.staff.roleIds, g.roleIds));
    in_group.push_back(std::move(members));
  }
}

CostTracker::CostTracker(const model::PlanInput& plan, const HeuristicState& state)
    : plan_(plan), state_(state), ctx_(plan, state) {
  person_.resize(plan.staff.size());
  day_cost_.resize(plan.days.size());
  refresh_all();
}

namespace {

struct Facts {
  std::int64_t cost = 0;
  std::int64_t days = 0;
  std::int64_t weekend = 0;
};

Facts person_facts(const model::PlanInput& plan, const HeuristicState& state, const CostContext& ctx,
                   std::size_t k) {
  Facts f;
  const model::PlanStaff& ps = plan.staff[k];
  const model::Staff& st = ps.staff;
  const std::vector<std::int32_t>& row = state.staff_days[k];
  const std::vector<std::optional<model::Id>>& hints = state.hint_days[k];
  const std::size_t n = row.size();
  double hours = 0.0;
  std::int64_t run = 0, longest = 0;
  bool two_off = false;
  bool prev_off = false;
  for (std::size_t d = 0; d < n; ++d) {
    const std::int32_t slot = row[d];
    if (slot != kNone) {
      ++f.days;
      if (ctx.weekend_day[d]) ++f.weekend;
      const std::int32_t p = ctx.slot_pattern[static_cast<std::size_t>(slot)];
      hours += p >= 0 ? state.pattern_hours[static_cast<std::size_t>(p)] : 0.0;
      // A run starting on the first day begins with the worked days just before the month, and one
      // reaching the last day adds those just after. With 2 before and days 0 to 3 worked in a
      // longer month, the run reads 3 on day 0 and 6 on day 3.
      run = run == 0 && d == 0 ? state.adjacent[k].first + 1 : run + 1;
      if (d + 1 == n) run += state.adjacent[k].second;
      longest = std::max(longest, run);
      if (d < ps.preferRestDays.size() && ps.preferRestDays[d]) f.cost += 60;
      // Working a hinted day on another pattern costs 30; missing a hinted day entirely costs 45.
      if (hints[d] && state.slots[static_cast<std::size_t>(slot)].patternId != *hints[d]) f.cost += 30;
      prev_off = false;
    } else {
      run = 0;
      // two_off becomes true at the first pair of consecutive days off.
      if (prev_off) two_off = true;
      prev_off = true;
      if (d < ps.fixedDays.size() && ps.fixedDays[d]) f.cost += 120;
      if (hints[d]) f.cost += 45;
    }
  }
  const std::int64_t target = ctx.target[k];
  // Desired days cost 25 per day off target; without them the target only enters the spread in
  // total.
  if (st.desiredDays) f.cost += 25 * std::llabs(f.days - target);
  // Each hour off the desired hours costs 2, truncated: 150 paid hours against 160 gives 20.
  if (st.desiredHours) f.cost += truncate_term(2.0 * std::fabs(hours - static_cast<double>(*st.desiredHours)));
  if (longest > ctx.max_run[k]) {
    const std::int64_t x = longest - ctx.max_run[k];
    // Exceeding the run limit by x days costs (300x+300)x: 600 for one day, 1800 for two.
    f.cost += (300 * x + 300) * x;
  }
  // Someone who works but never has two days off in a row pays 40.
  if (f.days >= 1 && !two_off) f.cost += 40;
  return f;
}

std::int64_t day_facts(const model::PlanInput& plan, const HeuristicState& state, const CostContext& ctx,
                       std::uint32_t d) {
  if (!plan.days[d].open) return 0;
  std::int64_t cost = 0;
  for (std::size_t g = 0; g < ctx.group_minimum.size(); ++g) {
    const std::int64_t m = ctx.group_minimum[g][d];
    if (m <= 0) continue;
    std::int64_t count = 0;
    for (std::size_t k = 0; k < state.staff_days.size(); ++k) {
      if (state.staff_days[k][d] != kNone && ctx.in_group[g][k]) ++count;
    }
    // Each missing member costs 3000: a minimum of 3 with 1 working costs 6000.
    if (count < m) cost += 3000 * (m - count);
  }
  return cost;
}

}  // namespace

void CostTracker::refresh_all() {
  person_sum_ = 0;
  for (std::size_t k = 0; k < person_.size(); ++k) {
    Facts f = person_facts(plan_, state_, ctx_, k);
    person_[k] = {f.cost, f.days, f.weekend};
    person_sum_ += f.cost;
  }
  day_sum_ = 0;
  for (std::uint32_t d = 0; d < day_cost_.size(); ++d) {
    day_cost_[d] = day_facts(plan_, state_, ctx_, d);
    day_sum_ += day_cost_[d];
  }
  saved_person_.clear();
  saved_day_.clear();
  saved_person_sum_ = person_sum_;
  saved_day_sum_ = day_sum_;
}

void CostTracker::begin_trial() {
  saved_person_.clear();
  saved_day_.clear();
  saved_person_sum_ = person_sum_;
  saved_day_sum_ = day_sum_;
}

void CostTracker::person_changed(std::size_t k) {
  bool seen = false;
  // Each person's value is saved only once per trial, so repeated calls still roll back to the
  // value from before the trial.
  for (const auto& s : saved_person_) seen = seen || s.first == k;
  if (!seen) saved_person_.emplace_back(k, person_[k]);
  Facts f = person_facts(plan_, state_, ctx_, k);
  person_sum_ += f.cost - person_[k].cost;
  person_[k] = {f.cost, f.days, f.weekend};
}

void CostTracker::day_changed(std::uint32_t d) {
  // With no coverage groups every day costs 0, so there is nothing to save or recompute.
  if (ctx_.group_minimum.empty()) return;
  bool seen = false;
  for (const auto& s : saved_day_) seen = seen || s.first == d;
  if (!seen) saved_day_.emplace_back(d, day_cost_[d]);
  const std::int64_t c = day_facts(plan_, state_, ctx_, d);
  day_sum_ += c - day_cost_[d];
  day_cost_[d] = c;
}

// Restores the saved entries and sums; the caller must already have restored the state.
void CostTracker::rollback() {
  for (const auto& [k, f] : saved_person_) person_[k] = f;
  for (const auto& [d, c] : saved_day_) day_cost_[d] = c;
  person_sum_ = saved_person_sum_;
  day_sum_ = saved_day_sum_;
  saved_person_.clear();
  saved_day_.clear();
}

std::int64_t CostTracker::total(std::int64_t unfilled) const {
  std::int64_t cost = 10000 * unfilled + person_sum_ + day_sum_;
  bool anyone = false;
  for (const PersonFacts& f : person_) anyone = anyone || f.days >= 1;
  // With nobody working, the spread terms are skipped, which also keeps the second mean from
  // dividing by zero.
  if (!anyone) return cost;
  // Weekend spread among those who can work weekends and work at all.
  std::int64_t sum = 0, n = 0;
  for (std::size_t k = 0; k < person_.size(); ++k) {
    if (ctx_.weekend_available[k] && person_[k].days >= 1) {
      sum += person_[k].weekend;
      ++n;
    }
  }
  if (n > 0) {
    const double mean = static_cast<double>(sum) / static_cast<double>(n);
    for (std::size_t k = 0; k < person_.size(); ++k) {
      if (ctx_.weekend_available[k] && person_[k].days >= 1) {
        const double diff = static_cast<double>(person_[k].weekend) - mean;
        // The weekend spread adds 12 times each squared gap to the mean weekend count, truncated:
        // weekends of 2 and 4 give a mean of 3 and cost 24.
        cost += truncate_term(12.0 * (diff * diff));
      }
    }
  }
  // Spread of the distance to target among those who work.
  sum = 0;
  n = 0;
  for (std::size_t k = 0; k < person_.size(); ++k) {
    if (person_[k].days >= 1) {
      sum += person_[k].days - ctx_.target[k];
      ++n;
    }
  }
  const double mean = static_cast<double>(sum) / static_cast<double>(n);
  for (std::size_t k = 0; k < person_.size(); ++k) {
    if (person_[k].days >= 1) {
      const double diff = static_cast<double>(person_[k].days - ctx_.target[k]) - mean;
      // The target spread measures each deviation from the mean deviation: -1 and +1 give a mean
      // of 0 and cost 24, while people all equally far from target cost nothing here.
      cost += truncate_term(12.0 * (diff * diff));
    }
  }
  return cost;
}

// Builds a fresh tracker, so every person and day is recounted; unfilled slots are counted from
// slot_staff.
std::int64_t heuristic_cost(const model::PlanInput& plan, const HeuristicState& state) {
  CostTracker t(plan, state);
  std::int64_t unfilled = 0;
  for (std::int32_t holder : state.slot_staff) unfilled += holder == kNone ? 1 : 0;
  return t.total(unfilled);
}

}  // namespace harvo::engine
