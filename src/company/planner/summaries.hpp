#pragma once

// Two small lists of the company view for one month: each person's duty totals, and each member
// store's staffing day by day. Both are derived afresh from the document on every request.

#include <cstdint>
#include <vector>

#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "company/records/view.hpp"

namespace harvo::company {

// One summary per person, in the order of the people; people without duties get zeros.
std::vector<PersonSummary> person_month_summaries(const Company& company, std::int32_t year, std::uint32_t month);

// One entry per store of the plans, ascending id, each with every day of its plan (closed ones too).
std::vector<StoreDays> store_day_coverage(const Company& company, const StorePlans& plans);

}  // namespace harvo::company
