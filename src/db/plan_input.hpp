#pragma once

// Building the plan input of one month from the open store database. It only reads.

#include <cstdint>

#include "db/connection.hpp"
#include "json/parse.hpp"
#include "model/plan_input.hpp"

namespace harvo::db {

// The month's plan input, or the error of the first read that failed. A month outside 1..12
// has no days. `bound`: a store whose texts came from elsewhere (json/parse.hpp).
Result<model::PlanInput> load_plan_input(Connection& conn, std::int32_t year, std::uint32_t month,
                                         const json::Bound* bound = nullptr);

}  // namespace harvo::db
