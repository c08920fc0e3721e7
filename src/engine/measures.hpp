#pragma once

// Measures the planners, the diagnoses and the month-making commands share: the month's total
// need, the planner's time budget and stall limit, a person's working runs across the month's
// borders, and the planners' pseudo-random generator.

#include <cstdint>

#include "model/plan_input.hpp"

namespace harvo::engine {

// Person-days the month needs: each open day's needed headcount (`day_need_peak`), summed.
std::int64_t total_need(const model::PlanInput& plan);

struct EngineBudget {
  std::uint64_t budgetMs = 0;    // 500 .. 10000
  std::uint64_t stallLimit = 0;  // 20000 .. 300000 steps without a strict improvement
  bool operator==(const EngineBudget&) const = default;
};

// Grows with n = total need x staff count (at least 1) / 10.
EngineBudget engine_budget(const model::PlanInput& plan);
// The same from the two numbers (a negative need counts as none).
EngineBudget engine_budget_for(std::int64_t total_need, std::uint64_t staff_count);

struct AdjacentRun {
  std::int64_t before = 0;  // consecutive worked days up to the previous month's last day
  std::int64_t after = 0;   // consecutive worked days from the next month's first day
  bool operator==(const AdjacentRun&) const = default;
};

AdjacentRun adjacent_run(const model::PlanInput& plan, std::int64_t staff_id);

// xorshift64*: advances the state and answers the next output. Seed with (seed | 1): a zero
// state stays zero.
inline std::uint64_t next_random(std::uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

}  // namespace harvo::engine
