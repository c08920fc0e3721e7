#pragma once

// Checks of the company planning policy against the document it belongs to, and the seven-day
// blocks (counted from 1 January) on which its rest-day rule is measured.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

inline constexpr std::string_view kPolicyLimits = "休日・連勤の上限を確認してください";
inline constexpr std::string_view kPolicyPeople = "職員の本部向け設定を確認してください";
inline constexpr std::string_view kPolicyShiftClasses = "早番・遅番の分類を確認してください";

// Reads only; the first fault's text.
Outcome<void> validate_planning_policy(const PlanningPolicy& policy, const Company& company);

// The half-open range of epoch days of the seven-day block holding the date, blocks counted from
// 1 January of its year. `date` must be a valid YYYY-MM-DD text.
std::pair<std::int64_t, std::int64_t> new_year_week_range(std::string_view date);

}  // namespace harvo::company
