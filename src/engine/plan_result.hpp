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
  // Not part of the reply: for the benchmarks, the milliseconds at which the returned plan was
  // reached, and the number of construction attempts completed.
  std::uint64_t best_ms = 0;
  std::uint64_t attempts = 0;
};

}  // namespace harvo::engine
