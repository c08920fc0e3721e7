#pragma once

#include <string>
#include <string_view>

#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::json {

// Nesting deeper than this is refused, so no input can exhaust the stack of a later recursive walk.
inline constexpr int kMaxDepth = 200;

// Reads exactly one JSON value; only JSON whitespace may stand around it. Objects keep repeated
// keys (see Object). The error text is English, with the line and column of the fault.
Expected<Value, std::string> parse(std::string_view text);

}  // namespace harvo::json
