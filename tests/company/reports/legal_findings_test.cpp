#include "company/reports/legal_findings.hpp"

#include <gtest/gtest.h>

#include "company/reports/work_entries.hpp"
#include "model/calendar.hpp"
#include "report_fixture.hpp"

namespace harvo::company {
namespace {

using testing::duty;
using testing::person;

TEST(CompanyLegalWindow, WholeMonthsBackAndTheMonthAfter) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::uint64_t avg_months;
    std::uint32_t year_start;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {2026, 4, 6, 4, "2025-11-01", "2026-05-31"},
      {2026, 3, 6, 4, "2025-04-01", "2026-04-30"},
      {2026, 12, 6, 4, "2026-04-01", "2027-01-31"},
      {2026, 4, 1, 4, "2026-03-01", "2026-05-31"},  // never less than one month back
      {2024, 1, 1, 1, "2023-12-01", "2024-02-29"},
      {2026, 1, 12, 1, "2025-02-01", "2026-02-28"},
      // Settings a member store kept from before: never more than a year back.
      {2026, 4, 1'000'000'000'000, 4, "2025-05-01", "2026-05-31"},
      {2026, 4, 0, 4'294'967'295u, "2026-03-01", "2026-05-31"},
  };
  for (const Case& c : cases) {
    model::LegalSettings s;
    s.totalAvgMonths = c.avg_months;
    s.otYearStartMonth = c.year_start;
    const LegalWindow w = legal_window(c.year, c.month, s);
    EXPECT_EQ(w.firstDate, c.first) << c.year << "-" << c.month;
    EXPECT_EQ(w.lastDate, c.last) << c.year << "-" << c.month;
    EXPECT_EQ(w.firstDay, model::epoch_day(*model::parse_date_text(c.first)));
    EXPECT_EQ(w.lastDay, model::epoch_day(*model::parse_date_text(c.last)));
  }
}

TEST(CompanyLegalFindings, EachPersonOnceOverAllStoresByTheHomeStoresLimits) {
  Company c = testing::two_store_company();
  c.stores.push_back(testing::store(3));
  c.people = {person(6, "田中", 2), person(5, "佐藤", 1), person(7, "鈴木", 1)};
  // 3 + 3 + 3 hours in three stores on one day for person 5; the same 9 hours in one store for 6.
  c.duties = {duty(1, 5, 1, "2026-04-06", 360, 540), duty(2, 5, 2, "2026-04-06", 600, 780),
              duty(3, 5, 3, "2026-04-06", 840, 1020), duty(4, 6, 2, "2026-04-06", 480, 1020),
              // Outside the report month: in the history, not in the month.
              duty(5, 5, 1, "2026-03-02", 540, 600)};
  MemberSettingsMap settings = testing::default_settings({1, 2, 3});
  settings[2].legal.dailyLimitMin = 600;  // person 6's home store allows ten hours
  settings[2].legal.has36 = true;
  settings[3].legal.dailyLimitMin = 600;  // a store person 5 only visits does not judge

  const auto rows = company_work_days(c, company_work_entries(c, false), settings, false);
  const legal::LegalReport report = company_legal_findings(c.people, rows, settings, 2026, 4, "plan");

  std::vector<std::pair<std::int64_t, std::string>> daily;
  for (const model::Finding& f : report.findings) {
    if (f.kind == "legal_daily_over") daily.emplace_back(*f.staffId, *f.date);
  }
  EXPECT_EQ(daily, (std::vector<std::pair<std::int64_t, std::string>>{{5, "2026-04-06"}}));

  // The month rows follow the people list and sum every store's work of the month.
  ASSERT_EQ(report.month.size(), 3u);
  EXPECT_EQ(report.month[0].staffId, 6);
  EXPECT_EQ(report.month[0].overtimeMin, 0);
  EXPECT_EQ(report.month[1].staffId, 5);
  EXPECT_EQ(report.month[1].workMin, 540);
  EXPECT_EQ(report.month[1].days, 1);
  EXPECT_EQ(report.month[1].overtimeMin, 60);
  EXPECT_EQ(report.month[2].staffId, 7);  // no work at all, still checked
  EXPECT_EQ(report.month[2].workMin, 0);
  // Store 1 has no agreement, so the flag is set even though store 2 has one.
  EXPECT_TRUE(report.no36);
  EXPECT_FALSE(report.flexSkipped);

  settings[1].legal.has36 = true;
  settings[3].legal.flexWork = true;  // nobody's home store: no effect
  const legal::LegalReport again = company_legal_findings(c.people, rows, settings, 2026, 4, "plan");
  EXPECT_FALSE(again.no36);
  EXPECT_FALSE(again.flexSkipped);
  settings[2].legal.flexWork = true;
  EXPECT_TRUE(company_legal_findings(c.people, rows, settings, 2026, 4, "plan").flexSkipped);
}

}  // namespace
}  // namespace harvo::company
