#include "legal/labour_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/write_values.hpp"
#include "legal/check_input.hpp"
#include "model/calendar.hpp"

namespace harvo::legal {
namespace {

// A limit no month of these tests comes near.
constexpr std::int64_t kOutOfReach = 10'000'000;

model::Staff person(std::int64_t id, std::optional<std::string> birthday = {}) {
  model::Staff s;
  s.id = id;
  s.birthday = std::move(birthday);
  return s;
}

model::WorkDayRow row(std::int64_t staff, const std::string& date, std::int64_t work, std::int64_t brk = 120,
                      std::int64_t night = 0) {
  model::WorkDayRow r;
  r.staffId = staff;
  r.date = date;
  r.workMin = work;
  r.breakMin = brk;
  r.nightMin = night;
  return r;
}

// Checks the report month the way the store report gathers it: the window's months, each with the
// rows dated in it.
LegalReport check(const model::LegalSettings& s, std::vector<model::Staff> staff, const std::vector<model::WorkDayRow>& rows,
                  int year, unsigned month) {
  std::vector<MonthRows> window;
  for (model::YearMonth ym : report_window(year, month, s)) {
    MonthRows m{ym, {}};
    const std::string prefix = model::format_month_label(ym.year, ym.month) + "-";
    for (const auto& r : rows) {
      if (r.date.starts_with(prefix)) m.rows.push_back(r);
    }
    window.push_back(std::move(m));
  }
  return check_labor_law(assemble_check_input(std::move(staff), window, year, month, "plan", s), s);
}

// "kind count/count2 date day" of every finding of the given kinds (all when none given).
std::vector<std::string> found(const LegalReport& r, std::vector<std::string> kinds = {}) {
  std::vector<std::string> out;
  for (const auto& f : r.findings) {
    if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), f.kind) == kinds.end()) continue;
    std::string s = f.kind + " " + std::to_string(f.count.value_or(-1)) + "/" + std::to_string(f.count2.value_or(-1));
    // GCC 12 at -O3 sees an overlap in std::string's insert that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (f.date) s += " " + *f.date + (f.day ? "#" + std::to_string(*f.day) : "#-");
#pragma GCC diagnostic pop
    if (f.months) s += " m" + std::to_string(*f.months);
    out.push_back(s);
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST(LabourCheckDays, LongDaysAndShortBreaks) {
  struct Case {
    std::int64_t work, brk;
    Strings expected;
  };
  const Case cases[] = {
      {540, 45, {"legal_daily_over 540/480 2025-04-08#7", "legal_break_short 45/60 2025-04-08#7"}},
      {480, 45, {}},
      {361, 0, {"legal_break_short 0/45 2025-04-08#7"}},
      {360, 0, {}},
      {0, 0, {}},
  };
  model::LegalSettings s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.work);
    EXPECT_EQ(found(check(s, {person(1)}, {row(1, "2025-04-08", c.work, c.brk)}, 2025, 4),
                    {"legal_daily_over", "legal_break_short"}),
              c.expected);
  }
}

TEST(LabourCheckDays, MinorsByAgeOnTheDayAndTheLegalHoliday) {
  model::LegalSettings s;
  s.legalHolidayWeekday = 0;
  const Strings minor_kinds = {"legal_minor_night", "legal_minor_daily_over", "legal_minor_holiday_work",
                               "legal_daily_over"};
  // Sunday 2026-05-10 is the 18th birthday; Saturday 2026-05-09 is the last day as a minor.
  auto r = check(s, {person(1, "2008-05-10")},
                 {row(1, "2026-05-09", 300, 0, 60), row(1, "2026-05-10", 600, 120, 60)}, 2026, 5);
  EXPECT_EQ(found(r, minor_kinds), (Strings{"legal_minor_night 17/18 2026-05-09#8"}));

  // A younger person on the Sunday: no daily finding on the legal holiday, but both minor ones.
  r = check(s, {person(1, "2010-01-01")}, {row(1, "2026-05-10", 600, 120)}, 2026, 5);
  EXPECT_EQ(found(r, minor_kinds),
            (Strings{"legal_minor_daily_over 16/18 2026-05-10#9", "legal_minor_holiday_work 16/18 2026-05-10#9"}));
  EXPECT_EQ(r.month[0].holidayWorkMin, 600);
  EXPECT_EQ(r.month[0].overtimeMin, 0);

  for (const char* birthday : {"2010-05", "2027-01-01", "1800-01-01", "2010/01/01"}) {
    SCOPED_TRACE(birthday);
    EXPECT_EQ(found(check(s, {person(1, birthday)}, {row(1, "2026-05-11", 300, 0, 60)}, 2026, 5), minor_kinds),
              Strings{});
  }
  // Parts that do not read are dropped before counting.
  EXPECT_EQ(found(check(s, {person(1, "2010-x-05-01")}, {row(1, "2026-05-11", 300, 0, 60)}, 2026, 5), minor_kinds),
            (Strings{"legal_minor_night 16/18 2026-05-11#10"}));
}

// Rows for consecutive days from `first`, one per minutes value (0 = no row).
std::vector<model::WorkDayRow> run(std::int64_t staff, const std::string& first, std::vector<std::int64_t> mins) {
  std::vector<model::WorkDayRow> rows;
  const std::int64_t start = model::epoch_day(*model::parse_date_text(first));
  for (std::size_t i = 0; i < mins.size(); ++i) {
    if (mins[i] == 0) continue;
    rows.push_back(row(staff, model::format_date_text(model::date_of_epoch_day(start + static_cast<std::int64_t>(i))),
                       mins[i]));
  }
  return rows;
}

TEST(LabourCheckWeeks, AStraddlingWeekIsReportedInBothMonthsAndIncompleteWeeksNotAtAll) {
  model::LegalSettings s;
  // Sunday 2025-03-30 .. Saturday 2025-04-05, seven days of 480: 960 beyond the week, no rest day.
  auto rows = run(1, "2025-03-30", {480, 480, 480, 480, 480, 480, 480});
  const Strings kinds = {"legal_weekly_over", "legal_no_holiday"};
  EXPECT_EQ(found(check(s, {person(1)}, rows, 2025, 3), kinds),
            (Strings{"legal_weekly_over 3360/2400 2025-03-30#29", "legal_no_holiday 0/1 2025-03-30#29"}));
  EXPECT_EQ(found(check(s, {person(1)}, rows, 2025, 4), kinds),
            (Strings{"legal_weekly_over 3360/2400 2025-03-30#-", "legal_no_holiday 0/1 2025-03-30#-"}));

  // The same week at the start of the loaded span (October is the first month read for a March
  // report with the agreement year from October and short averages) is incomplete: nothing.
  model::LegalSettings late = s;
  late.otYearStartMonth = 10;
  late.totalAvgMonths = 1;
  auto october = run(1, "2024-09-29", {480, 480, 480, 480, 480, 480, 480});
  EXPECT_EQ(found(check(late, {person(1)}, october, 2024, 10), kinds), Strings{});

  // Flex: no weekly length finding, but the weekly rest still counts.
  model::LegalSettings flex = s;
  flex.flexWork = true;
  auto r = check(flex, {person(1, "2010-01-01")}, rows, 2025, 4);
  EXPECT_EQ(found(r, {"legal_weekly_over", "legal_no_holiday", "legal_minor_weekly_over", "legal_daily_over"}),
            (Strings{"legal_no_holiday 0/1 2025-03-30#-"}));
  EXPECT_TRUE(r.flexSkipped);
  EXPECT_EQ(r.month[0].overtimeMin, 0);

  // A minor on the week's first day.
  EXPECT_EQ(found(check(s, {person(1, "2010-01-01")}, rows, 2025, 3), {"legal_minor_weekly_over"}),
            (Strings{"legal_minor_weekly_over 15/18 2025-03-30#29"}));
}

// One long day per month in the listed months of 2024-04 .. 2025-03, so the month's overtime is
// exactly `ot` (weekly limit out of the way) and its holiday work nothing.
std::vector<model::WorkDayRow> monthly_overtime(std::int64_t staff, const std::vector<std::pair<std::string, std::int64_t>>& months) {
  std::vector<model::WorkDayRow> rows;
  for (const auto& [label, ot] : months) rows.push_back(row(staff, label + "-15", 480 + ot));
  return rows;
}

model::LegalSettings agreement() {
  model::LegalSettings s;
  s.weeklyLimitMin = kOutOfReach;
  s.has36 = true;
  s.totalMonthLimitMin = kOutOfReach;
  s.totalAvgLimitMin = kOutOfReach;
  s.otOverThresholdMin = kOutOfReach;
  return s;
}

TEST(LabourCheckMonth, AgreementLimitsOfTheMonth) {
  struct Case {
    const char* name;
    bool has36;
    std::int64_t ot;
    Strings expected;
  };
  const Strings kinds = {"legal_no_36", "legal_ot_month_over", "legal_ot_month_near", "legal_ot_month_60"};
  const Case cases[] = {
      {"near", true, 2430, {"legal_ot_month_near 2430/2700"}},
      {"at the limit", true, 2700, {}},
      {"over", true, 2701, {"legal_ot_month_over 2701/2700"}},
      {"just below near", true, 2429, {}},
      {"no agreement, one minute", false, 1, {"legal_no_36 1/-1"}},
      {"no agreement, past the premium threshold", false, 3601, {"legal_no_36 3601/-1", "legal_ot_month_60 3601/3600"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::LegalSettings s = agreement();
    s.has36 = c.has36;
    s.otOverThresholdMin = 3600;
    auto r = check(s, {person(1)}, monthly_overtime(1, {{"2025-06", c.ot}}), 2025, 6);
    EXPECT_EQ(found(r, kinds), c.expected);
    EXPECT_EQ(r.no36, !c.has36);
  }
}

TEST(LabourCheckMonth, OvertimePlusHolidayWorkOfTheMonth) {
  model::LegalSettings s = agreement();
  s.totalMonthLimitMin = 6000;
  const Strings kinds = {"legal_total_month_over", "legal_total_month_near"};
  EXPECT_EQ(found(check(s, {person(1)}, monthly_overtime(1, {{"2025-06", 6000}}), 2025, 6), kinds),
            (Strings{"legal_total_month_over 6000/6000"}));
  EXPECT_EQ(found(check(s, {person(1)}, monthly_overtime(1, {{"2025-06", 5400}}), 2025, 6), kinds),
            (Strings{"legal_total_month_near 5400/6000"}));
  EXPECT_EQ(found(check(s, {person(1)}, monthly_overtime(1, {{"2025-06", 5399}}), 2025, 6), kinds), Strings{});
}

TEST(LabourCheckMonth, AgreementYearFromItsStartMonth) {
  model::LegalSettings s = agreement();
  s.specialClause = true;
  s.otYearSpecialMin = 43200;
  s.otMonthOverCount = 6;
  s.totalAvgMonths = 1;
  // Over the monthly limit (2700) in March 2024 (previous agreement year) and in six or seven
  // months from April 2024.
  std::vector<std::pair<std::string, std::int64_t>> months = {{"2024-03", 3000}, {"2024-04", 3000}, {"2024-05", 3000},
                                                              {"2024-06", 3000}, {"2024-07", 3000}, {"2024-08", 3000},
                                                              {"2024-09", 3000}, {"2025-03", 100}};
  const Strings kinds = {"legal_ot_over_count", "legal_ot_over_count_near", "legal_ot_year_over", "legal_ot_year_near"};
  auto r = check(s, {person(1)}, monthly_overtime(1, months), 2024, 8);
  EXPECT_EQ(found(r, kinds), Strings{});
  EXPECT_EQ(r.month[0].overCount, 5);  // April .. August
  r = check(s, {person(1)}, monthly_overtime(1, months), 2024, 9);
  EXPECT_EQ(found(r, kinds), (Strings{"legal_ot_over_count_near 6/6"}));
  EXPECT_EQ(r.month[0].yearOvertimeMin, 18000);
  months.push_back({"2024-10", 3000});
  r = check(s, {person(1)}, monthly_overtime(1, months), 2024, 10);
  EXPECT_EQ(found(r, kinds), (Strings{"legal_ot_over_count 7/6"}));

  // The March report counts April of the year before through March; the April report April alone.
  r = check(s, {person(1)}, monthly_overtime(1, months), 2025, 3);
  EXPECT_EQ(r.month[0].yearOvertimeMin, 7 * 3000 + 100);
  EXPECT_EQ(r.month[0].overCount, 7);
  r = check(s, {person(1)}, monthly_overtime(1, {{"2025-03", 3000}, {"2025-04", 50}}), 2025, 4);
  EXPECT_EQ(r.month[0].yearOvertimeMin, 50);
  EXPECT_EQ(r.month[0].overCount, 0);

  // Yearly limit: near at 90 %, over beyond; without the special clause the plain yearly limit.
  s.specialClause = false;
  s.otYearLimitMin = 10000;
  s.otMonthLimitMin = kOutOfReach;
  r = check(s, {person(1)}, monthly_overtime(1, {{"2024-04", 4000}, {"2024-05", 5000}}), 2024, 5);
  EXPECT_EQ(found(r, kinds), (Strings{"legal_ot_year_near 9000/10000"}));
  r = check(s, {person(1)}, monthly_overtime(1, {{"2024-04", 4000}, {"2024-05", 6001}}), 2024, 5);
  EXPECT_EQ(found(r, kinds), (Strings{"legal_ot_year_over 10001/10000"}));

  EXPECT_EQ(agreement_year_index(2025, 3, 4), 2024);
  EXPECT_EQ(agreement_year_index(2025, 4, 4), 2025);
  EXPECT_EQ(agreement_year_index(0, 1, 4), -1);  // floor, not truncation
  EXPECT_EQ(agreement_year_index(0, 4, 4), 0);
}

TEST(LabourCheckMonth, AveragesOverSeveralMonthsAndTheWorstWindow) {
  model::LegalSettings s = agreement();
  s.totalAvgLimitMin = 4800;
  s.totalAvgMonths = 4;
  // Newest first: June 4000, May 6000, April 3000; nothing in March, so the 4-month window is out.
  auto r = check(s, {person(1)}, monthly_overtime(1, {{"2025-04", 3000}, {"2025-05", 6000}, {"2025-06", 4000}}), 2025, 6);
  EXPECT_EQ(found(r, {"legal_avg_over", "legal_avg_near"}), (Strings{"legal_avg_over 5000/4800 m2"}));
  ASSERT_EQ(r.avgDetail.size(), 2u);
  EXPECT_EQ(r.avgDetail[0], (AverageDetail{1, 2, 5000, {"2025-06", "2025-05"}}));
  EXPECT_EQ(r.avgDetail[1], (AverageDetail{1, 3, 4333, {"2025-06", "2025-05", "2025-04"}}));

  // Equal averages: the shorter window wins; near at 90 %.
  r = check(s, {person(1)}, monthly_overtime(1, {{"2025-04", 4400}, {"2025-05", 4400}, {"2025-06", 4400}}), 2025, 6);
  EXPECT_EQ(found(r, {"legal_avg_over", "legal_avg_near"}), (Strings{"legal_avg_near 4400/4800 m2"}));
  // A gap right before the report month: no window at all.
  r = check(s, {person(1)}, monthly_overtime(1, {{"2025-04", 9000}, {"2025-06", 9000}}), 2025, 6);
  EXPECT_TRUE(r.avgDetail.empty());
  EXPECT_EQ(found(r, {"legal_avg_over", "legal_avg_near"}), Strings{});
  s.totalAvgMonths = 1;
  r = check(s, {person(1)}, monthly_overtime(1, {{"2025-05", 9000}, {"2025-06", 9000}}), 2025, 6);
  EXPECT_TRUE(r.avgDetail.empty());
}

TEST(LabourCheck, FindingsSortBySeverityPersonThenDateAndRowsFollowTheStaffList) {
  model::LegalSettings s = agreement();
  s.otMonthLimitMin = 100;
  auto rows = monthly_overtime(2, {});
  rows.push_back(row(2, "2025-06-10", 600));
  rows.push_back(row(2, "2025-06-03", 600));
  rows.push_back(row(1, "2025-06-20", 600, 0, 60));
  auto r = check(s, {person(2), person(3), person(1, "2010-01-01")}, rows, 2025, 6);
  EXPECT_EQ(found(r),
            (Strings{"legal_ot_month_over 120/100", "legal_daily_over 600/480 2025-06-20#19",
                     "legal_break_short 0/60 2025-06-20#19", "legal_ot_month_over 240/100",
                     "legal_daily_over 600/480 2025-06-03#2", "legal_daily_over 600/480 2025-06-10#9",
                     "legal_minor_night 15/18 2025-06-20#19", "legal_minor_daily_over 15/18 2025-06-20#19"}));
  ASSERT_EQ(r.month.size(), 3u);
  EXPECT_EQ(r.month[0], (LegalMonthRow{2, 240, 0, 240, 1200, 2, 240, 1}));
  EXPECT_EQ(r.month[1], (LegalMonthRow{3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.month[2].staffId, 1);
  EXPECT_EQ(json::to_json_text(r).substr(json::to_json_text(r).find("\"month\"")),
            R"("month":[{"staffId":2,"overtimeMin":240,"holidayWorkMin":0,"totalMin":240,"workMin":1200,"days":2,"yearOvertimeMin":240,"overCount":1},)"
            R"({"staffId":3,"overtimeMin":0,"holidayWorkMin":0,"totalMin":0,"workMin":0,"days":0,"yearOvertimeMin":0,"overCount":0},)"
            R"({"staffId":1,"overtimeMin":120,"holidayWorkMin":0,"totalMin":120,"workMin":600,"days":1,"yearOvertimeMin":120,"overCount":1}],)"
            R"("avgDetail":[],"flexSkipped":false,"no36":false})");
}

TEST(ReportWindow, LooksBackOverTheAgreementYearAndTheAverageButNeverMoreThanAYear) {
  struct Case {
    unsigned month;
    std::uint32_t start;
    std::uint64_t avg;
    std::size_t months;
    const char* first;
  };
  const Case cases[] = {
      {6, 4, 6, 7, "2025-01"},   // back = max(2, 5)
      {2, 4, 6, 12, "2024-04"},  // back = max(10, 5)
      {4, 4, 1, 2, "2025-04"},   // back 0: the month and the next
      {3, 4, 12, 13, "2024-04"},
      {1, 1, 400, 13, "2024-02"},  // a stored setting far beyond a year still stays within one
      {12, 0, 6, 7, "2025-07"},    // month 0 counts as December: its year starts with the report month
      {6, 13, 1, 7, "2025-01"},    // month 13 counts as January
      {5, 18, 1, 13, "2024-06"},   // month 18 counts as June: eleven months of the year have passed
      {5, 23, 1, 8, "2024-11"},    // month 23 counts as November
      {6, 4294967295u, 0, 5, "2025-03"},  // 2^32 - 1 counts as March
      {6, 4, 18446744073709551615u, 13, "2024-07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    model::LegalSettings s;
    s.otYearStartMonth = c.start;
    s.totalAvgMonths = c.avg;
    auto w = report_window(2025, c.month, s);
    ASSERT_EQ(w.size(), c.months);
    EXPECT_EQ(model::format_month_label(w.front().year, w.front().month), c.first);
    auto after = model::next_month(2025, c.month);
    EXPECT_EQ(w.back(), after);
  }
}

}  // namespace
}  // namespace harvo::legal
