#pragma once

// Small read-only questions about a month's plan input that several parts share: which shift a
// person has on the day just before or just after the month, whether a shift at the month's edge
// runs into it, and on which neighbouring-month days a person works. (The day's needed headcount,
// `day_need_peak`, stands beside the plan input itself.)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "model/plan_input.hpp"
#include "model/store_records.hpp"

namespace harvo::engine {

// The person's first working (not rest) assignment on the previous month's last day, or with
// `previous` false on the next month's first day.
std::optional<model::Assignment> adjacent_month_shift(const model::PlanInput& plan, std::int64_t staff_id,
                                                      bool previous);

// Whether a shift from `start` to `end` (minutes from day `day`'s midnight) keeps clear of the
// person's neighbouring-month shifts: only overlap is checked here, rest rules are the conflict
// checks'.
bool fits_adjacent_months(const model::PlanInput& plan, std::int64_t staff_id, std::size_t day, std::int64_t start,
                          std::int64_t end);

// The date texts of the person's working neighbouring-month assignments, sorted, each once.
std::set<std::string> adjacent_work_dates(const model::PlanInput& plan, std::int64_t staff_id);

}  // namespace harvo::engine
