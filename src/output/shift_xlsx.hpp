#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "expected.hpp"
#include "model/plan_input.hpp"

namespace harvo::output {

// The month's shift table as the bytes of an Excel workbook: one sheet, one row per staff member,
// one column per day, the days and hours of each person and the two count rows.
Expected<std::string, std::string> write_shift_xlsx(const model::PlanInput& plan,
                                                         const std::vector<model::Assignment>& rows,
                                                         std::string_view store_name);

}  // namespace harvo::output
