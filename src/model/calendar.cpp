/*
 * Calendar arithmetic on proleptic Gregorian dates. It covers reading and writing "YYYY-MM-DD"
 * text, the weekday (0 Sunday to 6 Saturday), the epoch day counted from 1970-01-01, week numbers
 * anchored at a chosen starting weekday, and stepping between months. epoch_day and
 * date_of_epoch_day are mutual inverses, as are week_index and week_first_day. The parse accepts
 * values that the strict text check would reject.
 */
#include "model/calendar.hpp"

#include <charconv>
#include <cstdio>

namespace harvo::model {
namespace {

// Rounds toward negative infinity, so floor_div(−1, 7) is −1 rather than 0. Without this, dates
// before 1970 and negative weeks would shift by one.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Any week start value names a weekday after mod 7.
std::int64_t weekday_number(std::uint64_t week_start) { return static_cast<std::int64_t>(week_start % 7); }

// Digits only with one optional leading '+'; the whole part must be the number.
template <class Int>
std::optional<Int> read_part(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  // A minus sign, a lone '+' or an empty part is rejected here, before from_chars runs.
  if (part.empty() || part.front() < '0' || part.front() > '9') return std::nullopt;
  Int value{};
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Date> parse_date_text(std::string_view text) {
  std::string_view parts[3];
  std::size_t start = 0;
  // Splits at the first two dashes, and the third part runs to the end. "2024-05" fails because
  // the start passes the end, and "2024-05-07-x" leaves "07-x", which read_part rejects.
  for (int i = 0; i < 3; ++i) {
    if (start > text.size()) return std::nullopt;
    std::size_t dash = text.find('-', start);
    std::size_t end = dash == std::string_view::npos ? text.size() : dash;
    parts[i] = text.substr(start, end - start);
    start = dash == std::string_view::npos ? text.size() + 1 : dash + 1;
  }
  auto y = read_part<std::int32_t>(parts[0]);
  auto m = read_part<std::uint32_t>(parts[1]);
  auto d = read_part<std::uint32_t>(parts[2]);
  // Nothing is range-checked, so month 13 or day 40 come through as read.
  if (!y || !m || !d) return std::nullopt;
  return Date{*y, *m, *d};
}

bool is_leap_year(std::int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::uint32_t days_in_month(std::int32_t year, std::uint32_t month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return is_leap_year(year) ? 29 : 28;
    default: return 0;
  }
}

// Zeller's congruence, where h = 0 is Saturday, remapped to 0 Sunday through 6 Saturday. For
// 1970-01-01: m = 13, y = 1969, h = 1 + 36 + 69 + 17 + 4 + 95 = 222, and 222 mod 7 = 5, which
// returns 4 (Thursday).
std::uint32_t weekday_of_date(const Date& date) {
  std::int64_t y = date.year;
  std::int64_t m = date.month;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  std::int64_t k = y - floor_div(y, 100) * 100;
  std::int64_t j = floor_div(y, 100);
  std::int64_t h = date.day + floor_div(13 * (m + 1), 5) + k + floor_div(k, 4) + floor_div(j, 4) + 5 * j;
  h = h - floor_div(h, 7) * 7;
  return h == 0 ? 6 : static_cast<std::uint32_t>(h - 1);
}

// Counts from a year starting in March, so the leap day comes last. The offset 719469 makes
// 1970-01-01 zero: 718685 + 492 − 19 + 4 + 306 + 1 = 719469.
std::int64_t epoch_day(const Date& date) {
  std::int64_t y = date.year;
  std::int64_t m = date.month;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  return 365 * y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) + floor_div(153 * m - 457, 5) +
         static_cast<std::int64_t>(date.day) - 719469;
}

Date date_of_epoch_day(std::int64_t z) {
  // Days from civil, inverted (eras of 400 years from 0000-03-01).
  z += 719468;
  std::int64_t era = floor_div(z, 146097);
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) y += 1;
  return Date{static_cast<std::int32_t>(y), static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d)};
}

std::pair<std::int64_t, std::int64_t> month_span_days(std::int32_t year1, std::uint32_t month1, std::int32_t year2,
                                                      std::uint32_t month2) {
  // Both ends are inclusive: the first day of the first month and the last day of the second.
  return {epoch_day({year1, month1, 1}), epoch_day({year2, month2, days_in_month(year2, month2)})};
}

// 1970-01-01, epoch day 0, was a Thursday (weekday 4).
std::int64_t week_index(std::int64_t day, std::uint64_t week_start) {
  // Shifting by 4 puts week boundaries on the start weekday. With Monday (1), day 0 (a Thursday)
  // is in week 0, and day 4, the following Monday, begins week 1.
  return floor_div(day + 4 - weekday_number(week_start), 7);
}

std::int64_t week_first_day(std::int64_t week_index, std::uint64_t week_start) {
  // With start 1, week 0 begins on day −3, which is Monday 1969-12-29.
  return 7 * week_index + weekday_number(week_start) - 4;
}

// The year steps wrap at the ends of the 32-bit range instead of overflowing.
std::int32_t step_year(std::int32_t year, int by) {
  // Unsigned addition wraps without the undefined behaviour of signed overflow.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(year) + static_cast<std::uint32_t>(by));
}

YearMonth previous_month(std::int32_t year, std::uint32_t month) {
  if (month == 1) return {step_year(year, -1), 12};
  return {year, month - 1};
}

YearMonth next_month(std::int32_t year, std::uint32_t month) {
  if (month == 12) return {step_year(year, 1), 1};
  return {year, month + 1};
}

std::string format_date_text(const Date& d) {
  char buf[48];
  // The buffer is far larger than the widest year, month and day can print.
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, d.month, d.day);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string format_month_label(std::int32_t year, std::uint32_t month) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u", year, month);
  return std::string(buf, static_cast<std::size_t>(n));
}

bool is_valid_date_text(std::string_view text) {
  // Only the written form "YYYY-MM-DD" counts, so the shape is checked digit by digit instead of
  // reading the date and writing it back (this runs for every duty of a company on each load).
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto number = [&](std::size_t from, std::size_t count) -> std::int32_t {
    std::int32_t n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      // Returning −1 for a non-digit makes the range checks below reject the text.
      if (text[i] < '0' || text[i] > '9') return -1;
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  const std::int32_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1900 || year > 2200 || month < 1 || month > 12) return false;
  return day >= 1 && static_cast<std::uint32_t>(day) <= days_in_month(year, static_cast<std::uint32_t>(month));
}

}  // namespace harvo::model
