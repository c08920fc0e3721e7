#pragma once

// What stands in the way of a good month, seen before anything is placed: staff who can never be
// placed, days, roles and shift patterns that too few people can fill, too few or too many wished
// working days, roles and coverage groups nobody holds. It informs; planning goes ahead anyway.

#include <vector>

#include "model/finding.hpp"
#include "model/plan_input.hpp"

namespace harvo::diagnose {

std::vector<model::Finding> diagnose_before_generation(const model::PlanInput& plan);

}  // namespace harvo::diagnose
