#pragma once

// A span of minutes from midnight and the week-of-ranges list built from it: one entry per weekday
// (0 = Sunday), each null (the weekday has no ranges of its own) or a list of ranges (an empty list
// closes the weekday). Opening hours, a person's weekly hours and a day's opening hours in the
// staffing table all take this form.

#include <cstdint>
#include <optional>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "json/write_values.hpp"

namespace harvo::model {

struct TimeRange {
  std::int64_t startMin = 0;
  std::int64_t endMin = 0;
  bool operator==(const TimeRange&) const = default;
};

using DayRanges = std::optional<std::vector<TimeRange>>;
using WeekOfRanges = std::vector<DayRanges>;

json::ReadResult read(const json::Value& v, TimeRange& out);
void write(json::Writer& w, const TimeRange& r);

// Any number of entries is read; how many a document may hold is for the code that saves it.
json::ReadResult read_week_of_ranges(const json::Value& v, WeekOfRanges& out);
void write_week_of_ranges(json::Writer& w, const WeekOfRanges& week);

}  // namespace harvo::model
