#pragma once

// The concerns of one month of the company: saved duties that break a rule, store days that still
// lack people or role-group members, and late tasks nobody carries. Built afresh for every view
// from the document and the month's plans; every message is a finished sentence for the user.

#include <cstdint>
#include <vector>

#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "company/records/view.hpp"

namespace harvo::company {

std::vector<CompanyIssue> company_diagnosis_text(const Company& company, const StorePlans& plans, std::int32_t year,
                                                 std::uint32_t month);

}  // namespace harvo::company
