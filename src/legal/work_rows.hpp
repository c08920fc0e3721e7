#pragma once

// The worked days of a month, one row per person and day: from the plan's cells, or, on the
// actual basis, from the recorded actual work where a day went differently. Closed days and staff
// who are not in the plan give no rows.

#include <cstdint>
#include <vector>

#include "model/plan_input.hpp"
#include "model/replies.hpp"
#include "model/store_records.hpp"

namespace harvo::legal {

// Minutes of [start, end] inside the night windows of the day before, the day itself and the day
// after ([from + 1440·k, to + 1440·k] for k = −1, 0, 1), never more than `work_min`. The break is
// not placed in time; it lowers the figure only through the cap.
std::int64_t night_minutes(std::int64_t start, std::int64_t end, std::int64_t work_min, std::int64_t night_from,
                           std::int64_t night_to);

// For every staff member of the plan, then every open day of it, in plan order.
std::vector<model::WorkDayRow> build_work_rows(const model::PlanInput& plan,
                                               const std::vector<model::Assignment>& month_rows,
                                               const std::vector<model::ActualWork>& actual, std::int64_t night_from,
                                               std::int64_t night_to, bool actual_basis);

}  // namespace harvo::legal
