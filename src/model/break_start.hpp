#pragma once

#include <algorithm>
#include <cstdint>

namespace harvo::model {

// Where a break starts when no rule fixes it: after half of the net working time, rounded down to
// a quarter hour, and never outside the work.
constexpr std::int64_t default_break_start(std::int64_t start, std::int64_t end, std::int64_t brk) {
  return std::max(start, std::min(end - brk, start + std::max<std::int64_t>(0, end - start - brk) / 30 * 15));
}

}  // namespace harvo::model
