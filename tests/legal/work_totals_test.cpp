/*
 * Checks how work-day rows become legal day entries, and then weekly and monthly totals with
 * daily, weekly and holiday excess. The helpers lay rows on consecutive dates through the
 * calendar's epoch-day functions and take the period as the day span of whole months. Each test
 * passes the same LegalSettings to legal_day_entries and to the totals, so the entries carry the
 * holiday flag that the totals then read.
 */
#include "legal/work_totals.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/calendar.hpp"

namespace harvo::legal {
namespace {

model::WorkDayRow row(std::int64_t staff, std::string date, std::int64_t work, std::int64_t brk = 0) {
  model::WorkDayRow r;
  r.staffId = staff;
  r.date = std::move(date);
  r.workMin = work;
  r.breakMin = brk;
  return r;
}

// Rows on consecutive days from `first` (a date text), one per minutes value; 0 means no row.
std::vector<model::WorkDayRow> run_of_days(std::int64_t staff, const std::string& first, std::vector<std::int64_t> mins) {
  std::vector<model::WorkDayRow> rows;
  // Dereferences the parse, so first must be a valid date text; each later day is start + i, so
  // month ends roll over.
  const std::int64_t start = model::epoch_day(*model::parse_date_text(first));
  for (std::size_t i = 0; i < mins.size(); ++i) {
    if (mins[i] == 0) continue;
    rows.push_back(row(staff, model::format_date_text(model::date_of_epoch_day(start + static_cast<std::int64_t>(i))), mins[i]));
  }
  return rows;
}

std::pair<std::int64_t, std::int64_t> span(int y1, unsigned m1, int y2, unsigned m2) {
  return model::month_span_days(y1, m1, y2, m2);
}

// A text that fails to parse drops its row. One that parses with an out-of-range month or day is
// kept as written, and its weekday comes from running the surplus on. Weekdays count from 0 for
// Sunday.
TEST(LegalDayEntries, ReadDatesByArithmeticAndSkipTextsThatDoNotParse) {
  model::LegalSettings s;
  s.legalHolidayWeekday = 0;
  auto entries = legal_day_entries({row(1, "2025-13-40", 60), row(1, "2025-04", 60), row(2, "2025-04-06", 30)}, s);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].date, "2025-13-40");
  EXPECT_EQ(entries[0].year, 2025);
  EXPECT_EQ(entries[0].month, 13u);
  EXPECT_EQ(entries[0].day, 40u);
  // 2025-13-40 runs on to 2026-02-09, a Monday.
  EXPECT_EQ(entries[0].weekday, 1u);
  EXPECT_FALSE(entries[0].legalHoliday);
  EXPECT_EQ(entries[1].weekday, 0u);  // 2025-04-06 is a Sunday
  EXPECT_TRUE(entries[1].legalHoliday);
  s.legalHolidayWeekday.reset();
  EXPECT_FALSE(legal_day_entries({row(2, "2025-04-06", 30)}, s)[0].legalHoliday);
}

// weekMin, daily, weekly and worked are the expected week total, daily excess, weekly excess and
// worked days.
struct WeekCase {
  const char* name;
  std::vector<std::int64_t> mins;  // Sunday 2025-04-06 onwards
  bool flex;
  bool sunday_holiday;
  std::int64_t weekMin, daily, weekly, worked;
};

// The numbers fit a default daily limit of 480 and a weekly limit of 2400, with the daily excess
// taken out first. In "both rules", 3480 has 5 × 120 = 600 daily excess, and 3480 - 600 - 2400 =
// 480 weekly. A legal-holiday day counts as worked but stays out of weekMin and both limits.
TEST(WeeklyWorkTotals, DailyExcessComesOutBeforeTheWeeklyLimit) {
  const std::vector<WeekCase> cases = {
      {"six days of 480", {0, 480, 480, 480, 480, 480, 480}, false, false, 2880, 0, 480, 6},
      {"five days of 600", {0, 600, 600, 600, 600, 600, 0}, false, false, 3000, 600, 0, 5},
      {"both rules", {0, 600, 600, 600, 600, 600, 480}, false, false, 3480, 600, 480, 6},
      {"flex computes no excess", {0, 600, 600, 600, 600, 600, 480}, true, false, 3480, 0, 0, 6},
      {"legal holiday is in neither limit", {600, 480, 480, 480, 480, 480, 0}, false, true, 2400, 0, 0, 6},
  };
  for (const WeekCase& c : cases) {
    SCOPED_TRACE(c.name);
    model::LegalSettings s;
    s.flexWork = c.flex;
    if (c.sunday_holiday) s.legalHolidayWeekday = 0;
    auto [from, to] = span(2025, 4, 2025, 4);
    auto weeks = weekly_work_totals(legal_day_entries(run_of_days(7, "2025-04-06", c.mins), s), s, from, to);
    ASSERT_EQ(weeks.size(), 1u);
    EXPECT_EQ(weeks[0].weekMin, c.weekMin);
    EXPECT_EQ(weeks[0].dailyExcessMin, c.daily);
    EXPECT_EQ(weeks[0].weeklyExcessMin, c.weekly);
    EXPECT_EQ(weeks[0].workedDays, c.worked);
    EXPECT_EQ(weeks[0].daysInPeriod, 7);
    EXPECT_EQ(weeks[0].dates[0], "2025-04-06");
    EXPECT_EQ(weeks[0].dates[6], "2025-04-12");
  }
}

TEST(WeeklyWorkTotals, WeekStartAndPeriodEdgesShapeTheWeeks) {
  model::LegalSettings s;
  s.weekStart = 1;  // Monday
  // Tuesday 2025-04-29 to Thursday 2025-05-01, the period being April alone.
  auto [from, to] = span(2025, 4, 2025, 4);
  // The three days fall in the Monday week 2025-04-28 to 05-04. daysInPeriod counts that week's
  // days inside April (28, 29, 30), not worked days, and the week is labelled by its seventh day,
  // in May.
  auto weeks = weekly_work_totals(legal_day_entries(run_of_days(3, "2025-04-29", {60, 60, 60}), s), s, from, to);
  ASSERT_EQ(weeks.size(), 1u);
  EXPECT_EQ(weeks[0].dates[0], "2025-04-28");
  EXPECT_EQ(weeks[0].dates[6], "2025-05-04");
  EXPECT_EQ(weeks[0].daysInPeriod, 3);
  EXPECT_EQ(weeks[0].year, 2025);
  EXPECT_EQ(weeks[0].month, 5u);
}

TEST(WeeklyWorkTotals, GroupsComeOutByPersonThenWeek) {
  model::LegalSettings s;
  auto rows = run_of_days(9, "2025-04-14", {60});
  for (auto& r : run_of_days(2, "2025-04-07", {60})) rows.push_back(r);
  for (auto& r : run_of_days(9, "2025-04-07", {60})) rows.push_back(r);
  // The input comes as staff 9, 2, 9 with the later week first; the result is sorted by staff id,
  // then by week index.
  auto weeks = weekly_work_totals(legal_day_entries(rows, s), s, 0, 100000);
  ASSERT_EQ(weeks.size(), 3u);
  EXPECT_EQ(weeks[0].staffId, 2);
  EXPECT_EQ(weeks[1].staffId, 9);
  EXPECT_EQ(weeks[2].staffId, 9);
  EXPECT_LT(weeks[1].weekIndex, weeks[2].weekIndex);
}

TEST(MonthlyWorkTotals, AWeeksExcessBelongsToTheMonthOfItsSeventhDay) {
  model::LegalSettings s;
  s.weeklyLimitMin = 240;
  // Sunday 2025-03-30 and Monday 2025-03-31 in the week that ends on Saturday 2025-04-05: 960
  // minutes, none beyond the daily limit, 720 beyond the weekly one.
  const auto march_days = run_of_days(4, "2025-03-30", {480, 480});
  const auto april_day = run_of_days(4, "2025-04-20", {60});
  auto [from, to] = span(2025, 3, 2025, 4);

  auto weeks = weekly_work_totals(legal_day_entries(march_days, s), s, from, to);
  ASSERT_EQ(weeks.size(), 1u);
  // The excess is 960 - 240 = 720, labelled April although both days fall in March.
  EXPECT_EQ(weeks[0].weeklyExcessMin, 720);
  EXPECT_EQ(weeks[0].month, 4u);

  // Without any April entry the excess is counted in no month.
  auto months = monthly_work_totals(legal_day_entries(march_days, s), s, from, to);
  ASSERT_EQ(months.size(), 1u);
  EXPECT_EQ(months[0].month, 3u);
  EXPECT_EQ(months[0].overtimeMin, 0);

  auto rows = march_days;
  rows.insert(rows.end(), april_day.begin(), april_day.end());
  // One April day creates an April group, which now takes the 720; its total and day count reflect
  // only that row.
  months = monthly_work_totals(legal_day_entries(rows, s), s, from, to);
  ASSERT_EQ(months.size(), 2u);
  EXPECT_EQ(months[0].overtimeMin, 0);
  EXPECT_EQ(months[1].month, 4u);
  EXPECT_EQ(months[1].overtimeMin, 720);
  EXPECT_EQ(months[1].totalMin, 60);
  EXPECT_EQ(months[1].days, 1);
}

// Holiday minutes count in holidayWorkMin and totalMin but add nothing to overtime; flex zeroes
// overtime alone.
TEST(MonthlyWorkTotals, LegalHolidayWorkIsCountedApartAndFlexDropsOvertimeOnly) {
  for (bool flex : {false, true}) {
    SCOPED_TRACE(flex);
    model::LegalSettings s;
    s.legalHolidayWeekday = 0;
    s.flexWork = flex;
    // Sunday 600 (holiday work), Monday 600 (120 daily excess).
    auto entries = legal_day_entries(run_of_days(1, "2025-04-06", {600, 600}), s);
    auto months = monthly_work_totals(entries, s, 0, 100000);
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].holidayWorkMin, 600);
    EXPECT_EQ(months[0].overtimeMin, flex ? 0 : 120);
    EXPECT_EQ(months[0].days, 2);
    EXPECT_EQ(months[0].totalMin, 1200);
  }
}

TEST(MonthlyWorkTotals, AbsurdMinutesStopAtTheLimitInsteadOfWrapping) {
  model::LegalSettings s;
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 10;
  // Two days near the int64 maximum: totals and overtime saturate at the maximum instead of
  // overflowing.
  auto entries = legal_day_entries(run_of_days(1, "2025-04-07", {huge, huge}), s);
  auto months = monthly_work_totals(entries, s, 0, 100000);
  ASSERT_EQ(months.size(), 1u);
  EXPECT_EQ(months[0].totalMin, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(months[0].overtimeMin, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace harvo::legal
