#pragma once

// The checks of months, time ranges and headcounts that stand between the page and a stored
// document: the months a screen may open, the single store's scheduling rules and staff hours, and
// the company's people. A check answers nothing or the one Japanese sentence of the first fault, in
// a fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.hpp"
#include "model/scheduling_rules.hpp"
#include "model/store_records.hpp"

namespace harvo::model {

using Check = Expected<void, std::string>;

// The most people a time need, or one role of it, may ask for.
inline constexpr std::int64_t kMaxHeadcount = 300;

inline constexpr std::string_view kMonthRefused = "その年月は開けません。「前の月」「次の月」で移動してください。";

// Passes for 2000 <= year <= 2100 and 1 <= month <= 12.
Check month_guard(std::int32_t year, std::uint32_t month);

// At most 12 ranges of a day, on the quarter hour within 0:00..24:00, none overlapping.
Check validate_time_ranges(const std::vector<TimeRange>& ranges);
// A week of ranges: 0 or 7 entries, each present entry valid.
Check validate_weekday_needs(const WeekOfRanges& week);
// The needs' ranges, headcounts of 0..300, each role known and named once, the total at least the
// roles' sum.
Check validate_time_needs(const std::vector<TimeNeed>& needs, const std::vector<Role>& roles);

// Checks a whole weekday list of present-or-null entries with `each`.
template <class Entry, class Each>
Check each_present(const std::vector<std::optional<Entry>>& week, Each each) {
  for (const auto& day : week) {
    if (!day) continue;
    if (auto r = each(*day); !r) return r;
  }
  return {};
}

}  // namespace harvo::model
