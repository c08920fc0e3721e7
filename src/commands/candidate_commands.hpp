#pragma once

// The ranking of replacement candidates for one cell, apart from the database.

#include <cstddef>
#include <vector>

#include "model/plan_input.hpp"
#include "model/replies.hpp"
#include "model/store_records.hpp"

namespace harvo::commands {

// One candidate per staff member of the plan for pattern `pattern_id` on day `day` (valid index),
// best first; equal scores keep the staff order. `rows` and `wishes` are the month's saved rows
// and wishes.
std::vector<model::ReplacementCandidate> rank_replacement_candidates(const model::PlanInput& plan,
                                                                     const std::vector<model::Assignment>& rows,
                                                                     const std::vector<model::DayWish>& wishes,
                                                                     std::size_t day, model::Id pattern_id,
                                                                     const std::vector<model::Id>& role_ids);

}  // namespace harvo::commands
