#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/plan_input.hpp"

namespace harvo::output {

// The month's shift table as one SVG document, A4 landscape at 96 units per inch: 1123 wide and,
// unless `picture` is set (the PNG export), at least 794 high. Never fails.
std::string render_shift_svg(const model::PlanInput& plan, const std::vector<model::Assignment>& rows,
                             std::string_view store_name, bool picture);

}  // namespace harvo::output
