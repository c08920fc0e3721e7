#pragma once

// One placed or candidate working shift of the planners: a person on a day of the month with a
// shift pattern, filling a role. The conflict checks read only the first three fields.

#include <cstdint>

namespace harvo::model {

struct Placement {
  std::int64_t staffId = 0;
  std::uint32_t day = 0;  // index into PlanInput::days
  std::int64_t patternId = 0;
  std::int64_t roleId = 0;
  bool operator==(const Placement&) const = default;
};

}  // namespace harvo::model
