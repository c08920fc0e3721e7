#pragma once

// The month planner for needs given as headcounts over time ranges of the day. It builds the
// month day by day, always placing the shift that removes the most missing staffing (in
// person-minutes), repeats the construction up to 12 times in alternating direction with a little
// noise, prunes shifts that do not help, and keeps the cheapest attempt. Days of the month that
// have only role × pattern cells are filled here too, through the same staffing table.

#include <cstdint>
#include <vector>

#include "engine/plan_result.hpp"
#include "model/plan_input.hpp"

namespace harvo::engine {

PlanResult run_timeline(const model::PlanInput& plan, const std::vector<Placement>& hints, std::uint64_t budget_ms,
                        std::uint64_t seed);

// Person-minutes of missing staffing on the day, from the rows of the day and its two neighbours;
// a missing person of a pattern row weighs 480, a coverage group's missing person 60.
std::int64_t timeline_day_shortfall(const model::PlanInput& plan, const std::vector<Placement>& rows,
                                    std::uint32_t day);

// The cost of a whole month of rows: shortfall first, then the number of rows, wished days and
// hours, run lengths, prefer-rest and fixed days.
std::int64_t timeline_cost(const model::PlanInput& plan, const std::vector<Placement>& rows);

}  // namespace harvo::engine
