#pragma once

// The cost of one filling of a month in cell mode; lower is better. Unfilled slots and unmet
// coverage minimums dominate; then run lengths, wished days and hours, prefer-rest and fixed
// days, two days off in a row, hints, and the spread of weekend work and of each person's
// distance to target.
//
// `heuristic_cost` computes it from scratch. The local search asks for it after every trial move,
// so `CostTracker` keeps the per-person and per-day parts and recomputes only those a move
// touched; both use the same term functions, so they always agree.

#include <cstdint>
#include <vector>

#include "engine/heuristic.hpp"
#include "model/plan_input.hpp"

namespace harvo::engine {

std::int64_t heuristic_cost(const model::PlanInput& plan, const HeuristicState& state);

// Per-call facts the cost reads again and again.
struct CostContext {
  std::vector<std::int64_t> target;         // per staff, at least 1
  std::vector<std::int64_t> max_run;        // per staff
  std::vector<bool> weekend_available;      // per staff
  std::vector<bool> weekend_day;            // per day: Saturday or Sunday
  std::vector<std::int32_t> slot_pattern;   // per slot: index into plan.patterns or -1
  std::vector<std::vector<std::int64_t>> group_minimum;  // [group][day]: 0 on closed days
  std::vector<std::vector<bool>> in_group;  // [group][staff]: holds one of the group's roles

  CostContext(const model::PlanInput& plan, const HeuristicState& state);
};

class CostTracker {
 public:
  CostTracker(const model::PlanInput& plan, const HeuristicState& state);

  // Recomputes everything from the state.
  void refresh_all();

  // Starts a trial: changes noted from here on can be rolled back.
  void begin_trial();
  // The state changed for this person / on this day.
  void person_changed(std::size_t staff);
  void day_changed(std::uint32_t day);
  // Back to the values at begin_trial (the caller restores the state itself).
  void rollback();

  // The month's cost for the current state; `unfilled` is the number of free slots.
  std::int64_t total(std::int64_t unfilled) const;

  const CostContext& context() const { return ctx_; }

 private:
  struct PersonFacts {
    std::int64_t cost = 0;
    std::int64_t days = 0;
    std::int64_t weekend = 0;
  };
  const model::PlanInput& plan_;
  const HeuristicState& state_;
  CostContext ctx_;
  std::vector<PersonFacts> person_;
  std::vector<std::int64_t> day_cost_;
  std::int64_t person_sum_ = 0;
  std::int64_t day_sum_ = 0;
  // Trial journal.
  std::vector<std::pair<std::size_t, PersonFacts>> saved_person_;
  std::vector<std::pair<std::uint32_t, std::int64_t>> saved_day_;
  std::int64_t saved_person_sum_ = 0;
  std::int64_t saved_day_sum_ = 0;

  friend std::int64_t heuristic_cost(const model::PlanInput& plan, const HeuristicState& state);
};

}  // namespace harvo::engine
