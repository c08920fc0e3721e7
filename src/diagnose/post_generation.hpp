#pragma once

// Every concern about a month's assignments: hard conditions it breaks ("blocking") and
// shortfalls, broken wishes and unevenness the manager may accept ("notice"). Reads only its two
// inputs.

#include <vector>

#include "model/finding.hpp"
#include "model/plan_input.hpp"
#include "model/store_records.hpp"

namespace harvo::diagnose {

std::vector<model::Finding> post_diagnose(const model::PlanInput& plan, const std::vector<model::Assignment>& rows);

}  // namespace harvo::diagnose
