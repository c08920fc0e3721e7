#pragma once

// What a planner call returns: the placed shifts, its running time and how much it searched.

#include <cstdint>
#include <vector>

#include "model/placement.hpp"

namespace harvo::engine {

using model::Placement;

struct PlanResult {
  std::vector<Placement> rows;
  std::uint64_t elapsed_ms = 0;  // whole milliseconds from the start of the call
  std::uint64_t iterations = 0;  // search steps (time-of-day planner: candidate evaluations)
  // Not part of the reply; for the benchmarks: the planner's own cost of the returned plan, the
  // milliseconds at which it was reached, and the construction attempts completed.
  std::int64_t cost = 0;
  std::uint64_t best_ms = 0;
  std::uint64_t attempts = 0;
};

}  // namespace harvo::engine
