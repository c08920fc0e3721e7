#pragma once

// Text measures used by the input checks: lengths count Unicode code points, and trimming removes
// the Unicode White_Space characters (U+3000 included) from both ends.

#include <cstddef>
#include <string>
#include <string_view>

namespace harvo::model {

std::string trim_white_space(std::string_view text);
std::size_t code_point_count(std::string_view text);

}  // namespace harvo::model
