#pragma once

// Date rules shared by every part that handles days: the proleptic Gregorian calendar, no time
// zones, no clock. Weekdays run 0 = Sunday … 6 = Saturday; an epoch day counts days from
// 1970-01-01.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace harvo::model {

struct Date {
  std::int32_t year = 0;
  std::uint32_t month = 0;  // 1..12 when valid
  std::uint32_t day = 0;    // 1..31 when valid
  bool operator==(const Date&) const = default;
};

struct YearMonth {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  bool operator==(const YearMonth&) const = default;
};

// Reads "Y-M-D" parts as decimal integers (optional leading '+', no range check; parts after the
// third are ignored), so 2025-13-40 reads; callers that need a real date check the ranges.
std::optional<Date> parse_date_text(std::string_view text);
// A real date written exactly YYYY-MM-DD with a year from 1900 to 2200.
bool is_valid_date_text(std::string_view text);
bool is_leap_year(std::int32_t year);
// 0 for a month outside 1..12.
std::uint32_t days_in_month(std::int32_t year, std::uint32_t month);
std::uint32_t weekday_of_date(const Date& d);
// Any triple is taken: a day past the month's end runs on into the next month, day 0 is the last
// day of the month before.
std::int64_t epoch_day(const Date& d);
Date date_of_epoch_day(std::int64_t day);
// (first epoch day of the first month, last epoch day of the second month).
std::pair<std::int64_t, std::int64_t> month_span_days(std::int32_t year1, std::uint32_t month1, std::int32_t year2,
                                                      std::uint32_t month2);
// The number of the 7-day week that starts on `week_start` and holds the day, and the epoch day that
// week starts on. Any week start is taken modulo 7, so a stored 7 counts weeks as 0 (Sunday) does.
std::int64_t week_index(std::int64_t epoch_day, std::uint64_t week_start);
std::int64_t week_first_day(std::int64_t week_index, std::uint64_t week_start);
YearMonth previous_month(std::int32_t year, std::uint32_t month);
YearMonth next_month(std::int32_t year, std::uint32_t month);
std::string format_date_text(const Date& d);
std::string format_month_label(std::int32_t year, std::uint32_t month);

}  // namespace harvo::model
