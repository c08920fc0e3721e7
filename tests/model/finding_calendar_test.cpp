/*
 * Checks the finding record's JSON form and the calendar arithmetic the legal totals rest on. A
 * finding is written by two paths, direct text and a generic value, and both must give the same
 * text. The calendar part covers several things: date-text parsing, month lengths, weekdays with 0
 * for Sunday, and epoch days counted from 1970-01-01. It also covers week indexes from a chosen
 * week start, month steps and zero-padded formatting.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "json/record_write.hpp"
#include "model/calendar.hpp"
#include "model/finding.hpp"

namespace harvo::model {
namespace {

// Unset optional fields are written as null, never left out, in a fixed order that is not
// alphabetical.
TEST(Finding, WritesEveryKeyInFixedOrder) {
  Finding bare = new_finding("notice", "no_staff");
  const char* bare_text =
      R"({"fromMin":null,"toMin":null,"otherStaffId":null,"severity":"notice","kind":"no_staff","day":null,)"
      R"("date":null,"roleId":null,"staffId":null,"patternId":null,"groupId":null,"count":null,"count2":null,"months":null})";
  EXPECT_EQ(json::to_json_text(bare), bare_text);
  EXPECT_EQ(json::to_text(finding_value(bare)), bare_text);

  // The third argument of finding_at_date sets day; the other fields stay unset until assigned
  // below.
  Finding f = finding_at_date(new_finding("over", "weekly_over"), "2025-04-01", 0);
  f.months = 3;
  f.fromMin = -30;
  f.count = -2;
  f.count2 = 9;
  f.staffId = 4;
  const char* full =
      R"({"fromMin":-30,"toMin":null,"otherStaffId":null,"severity":"over","kind":"weekly_over","day":0,)"
      R"("date":"2025-04-01","roleId":null,"staffId":4,"patternId":null,"groupId":null,"count":-2,"count2":9,"months":3})";
  EXPECT_EQ(json::to_json_text(f), full);
  EXPECT_EQ(json::to_text(finding_value(f)), full);

  // Without a day index the day stays as it was.
  Finding moved = finding_at_date(f, "2025-04-02");
  EXPECT_EQ(moved.day, std::optional<std::uint64_t>(0));
  EXPECT_EQ(moved.date, "2025-04-02");
  EXPECT_EQ(finding_at_date(bare, "2025-04-02").day, std::nullopt);

  std::vector<Finding> none;
  EXPECT_EQ(json::to_json_text(none), "[]");
}

TEST(Calendar, ParsesDateTexts) {
  struct Case {
    const char* text;
    std::optional<Date> expected;
  };
  // The reader takes three dash-separated integers, each with at most one leading plus, and does
  // no range check on month or day. Text after a fourth dash is ignored. Spaces, empty parts, a
  // year above 2147483647 and a month above 4294967295 are refused.
  const Case cases[] = {
      {"2025-04", std::nullopt},
      {"2025-04-01", Date{2025, 4, 1}},
      {"2025-4-1", Date{2025, 4, 1}},
      {"+2025-+04-+01", Date{2025, 4, 1}},
      {"2025--01", std::nullopt},
      {"abcd-01-01", std::nullopt},
      {"2025-04-01-x", Date{2025, 4, 1}},
      {"2025-13-40", Date{2025, 13, 40}},
      {"2025-04-", std::nullopt},
      {"2025-04-01 ", std::nullopt},
      {" 2025-04-01", std::nullopt},
      {"++2025-04-01", std::nullopt},
      {"2147483648-01-01", std::nullopt},
      {"2147483647-4294967295-01", Date{2147483647, 4294967295u, 1}},
      {"2025-4294967296-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_date_text(c.text), c.expected) << c.text;
}

TEST(Calendar, MonthsLeapYearsAndWeekdays) {
  // Gregorian rule: a century year is a leap year only when divisible by 400; a month outside 1 to
  // 12 has 0 days.
  EXPECT_EQ(days_in_month(2024, 2), 29u);
  EXPECT_EQ(days_in_month(2100, 2), 28u);
  EXPECT_EQ(days_in_month(2000, 2), 29u);
  EXPECT_EQ(days_in_month(1900, 2), 28u);
  EXPECT_EQ(days_in_month(2025, 13), 0u);
  EXPECT_EQ(days_in_month(2025, 0), 0u);
  EXPECT_EQ(days_in_month(2025, 4), 30u);
  EXPECT_EQ(days_in_month(2025, 12), 31u);
  EXPECT_EQ(weekday_of_date({2025, 1, 1}), 3u);
  EXPECT_EQ(weekday_of_date({1970, 1, 1}), 4u);
  EXPECT_EQ(weekday_of_date({2025, 3, 30}), 0u);
  EXPECT_EQ(weekday_of_date({2024, 2, 29}), 4u);
  EXPECT_EQ(weekday_of_date({2025, 2, 1}), 6u);
}

TEST(Calendar, EpochDaysBothWays) {
  struct Case {
    Date date;
    std::int64_t day;
  };
  const Case cases[] = {{{1970, 1, 1}, 0},      {{1969, 12, 31}, -1},   {{2000, 3, 1}, 11017},
                        {{2024, 2, 29}, 19782}, {{2025, 1, 1}, 20089},  {{1, 1, 1}, -719162},
                        {{2400, 12, 31}, 157419}};
  for (const Case& c : cases) {
    EXPECT_EQ(epoch_day(c.date), c.day) << format_date_text(c.date);
    EXPECT_EQ(date_of_epoch_day(c.day), c.date) << c.day;
  }
  // Every day over a few centuries agrees with the weekday rule and steps by one.
  for (std::int64_t e = -80000; e < 80000; ++e) {
    Date d = date_of_epoch_day(e);
    ASSERT_EQ(epoch_day(d), e);
    ASSERT_EQ(weekday_of_date(d), static_cast<std::uint32_t>(((e % 7) + 7 + 4) % 7)) << format_date_text(d);
  }
  // Days beyond the month run on; day 0 is the day before the first.
  EXPECT_EQ(epoch_day({2025, 1, 32}), epoch_day({2025, 2, 1}));
  EXPECT_EQ(epoch_day({2025, 3, 0}), epoch_day({2025, 2, 28}));
}

TEST(Calendar, SpansWeeksAndMonthSteps) {
  // A span runs from the first day of the first month to the last day of the second: 20089 + 31 +
  // 28 - 1 = 20147.
  EXPECT_EQ(month_span_days(2025, 1, 2025, 2), std::make_pair(std::int64_t{20089}, std::int64_t{20147}));
  EXPECT_EQ(month_span_days(2025, 1, 2025, 13).second, epoch_day({2025, 13, 0}));

  // With a Sunday start, week 0 runs from 1969-12-28 to 1970-01-03. So day 3, Sunday 1970-01-04,
  // opens week 1, and 1969-12-27 falls in week -1.
  EXPECT_EQ(week_index(0, 0), 0);
  EXPECT_EQ(week_index(epoch_day({1969, 12, 28}), 0), 0);
  EXPECT_EQ(week_index(epoch_day({1969, 12, 27}), 0), -1);
  EXPECT_EQ(week_index(3, 0), 1);
  EXPECT_EQ(week_index(epoch_day({1970, 1, 5}), 1), 1);  // a Monday starts a Monday week
  EXPECT_EQ(week_index(epoch_day({1970, 1, 4}), 1), 0);
  // A week belongs to the month of its seventh day.
  for (auto [first, month] : {std::pair{Date{2025, 3, 30}, 4u}, std::pair{Date{2025, 4, 27}, 5u}}) {
    std::int64_t k = week_index(epoch_day(first), 0);
    EXPECT_EQ(week_index(epoch_day(first) - 1, 0), k - 1);
    // Since day 0 is a Thursday, week k with start s begins on day 7k + s - 4 and ends on day 7k +
    // s + 2.
    Date seventh = date_of_epoch_day(7 * k + 0 + 2);
    EXPECT_EQ(seventh.month, month);
    EXPECT_EQ(epoch_day(seventh), epoch_day(first) + 6);
  }
  // Any week start is a weekday: the week holding a day begins on that weekday, at most six days
  // before it.
  const std::int64_t wednesday = epoch_day({2025, 4, 16});
  // The start is taken modulo 7: 7 acts as 0, 13 as 6, and the two huge values leave remainder 1.
  for (auto [start, weekday] : {std::pair<std::uint64_t, std::uint32_t>{0, 0}, {6, 6}, {7, 0}, {13, 6},
                                {std::numeric_limits<std::uint64_t>::max(), 1}, {9223372036854775808u, 1}}) {
    SCOPED_TRACE(start);
    const std::int64_t first = week_first_day(week_index(wednesday, start), start);
    EXPECT_EQ(weekday_of_date(date_of_epoch_day(first)), weekday);
    EXPECT_LE(first, wednesday);
    EXPECT_GT(first + 7, wednesday);
  }

  EXPECT_EQ(previous_month(2025, 1), (YearMonth{2024, 12}));
  EXPECT_EQ(previous_month(2025, 7), (YearMonth{2025, 6}));
  EXPECT_EQ(next_month(2025, 12), (YearMonth{2026, 1}));
  EXPECT_EQ(next_month(2025, 1), (YearMonth{2025, 2}));

  // The year is zero-padded to four digits; month and day to two.
  EXPECT_EQ(format_date_text({987, 3, 5}), "0987-03-05");
  EXPECT_EQ(format_date_text({2025, 12, 31}), "2025-12-31");
  EXPECT_EQ(format_month_label(2025, 4), "2025-04");
  EXPECT_EQ(format_month_label(45, 11), "0045-11");
}

}  // namespace
}  // namespace harvo::model
