/*
 * Tests how a company's duties and recorded actual days become per-person work lists and daily
 * rows. planned_work_entries and company_work_entries build maps keyed by person and date, and
 * company_work_entries picks the plan basis or the actual basis. Its map is passed to
 * company_work_days together with per-store settings to produce the daily rows.
 * block_night_minutes is tested on its own first, because the rows' night minutes depend on it.
 */
#include "company/reports/work_entries.hpp"

#include <gtest/gtest.h>

#include "report_fixture.hpp"

namespace harvo::company {
namespace {

using testing::block;
using testing::duty;
using testing::person;

// With the window 1320–1740, the same window shifted a day back (−120–300) also counts, so a block
// at 240–540 gets 60. A break is subtracted when it falls in any shifted window. The result is
// then held between zero and the block's worked minutes, so 1320–1440 with a 60-minute break gives
// 60, not 120.
TEST(CompanyNightMinutes, WindowsOfTheDayBeforeTheDayAndTheDayAfter) {
  struct Case {
    const char* what;
    WorkBlock b;
    std::int64_t from, to;
    std::int64_t night;
  };
  const Case cases[] = {
      {"evening into the morning, break at night", block(1, 1080, 1740, 60, 1380), 1320, 1740, 360},
      {"early morning before the window ends", block(1, 240, 540), 1320, 1740, 60},
      {"day work", block(1, 540, 1020, 60, 720), 1320, 1740, 0},
      {"after midnight of the next day only", block(1, 1440, 1560), 1320, 1740, 120},
      {"a break outside the work still counts against it", block(1, 1200, 1440, 30, 60), 1320, 1740, 90},
      {"never above the worked minutes", block(1, 1320, 1440, 60, 1200), 1320, 1740, 60},
      {"never below zero", block(1, 1000, 1100, 60, 1320), 1320, 1740, 0},
      {"another store's window setting", block(2, 1200, 1440), 1260, 1620, 180},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(block_night_minutes(c.b, c.from, c.to), c.night) << c.what;
  }
}

// Map order puts person 3 before person 5. Planned lists keep the order of the duties. Counted
// lists are ordered by start minute, and the tie at 600 goes to store 1 before store 2.
TEST(CompanyWorkEntries, PlannedListsKeepDutyOrderCountedListsAreSorted) {
  Company c = testing::two_store_company();
  c.duties = {duty(1, 5, 2, "2026-04-03", 600, 700), duty(2, 5, 1, "2026-04-03", 540, 600),
              duty(3, 5, 1, "2026-04-03", 600, 660), duty(4, 3, 1, "2026-04-04", 0, 60)};
  const WorkEntryMap planned = planned_work_entries(c.duties);
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(planned.begin()->first, (WorkKey{3, "2026-04-04"}));
  const auto& p = planned.at({5, "2026-04-03"});
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].label, "勤務1");
  EXPECT_EQ(p[1].label, "勤務2");

  const WorkEntryMap all = company_work_entries(c, false);
  const auto& counted = all.at({5, "2026-04-03"});
  ASSERT_EQ(counted.size(), 3u);
  EXPECT_EQ(counted[0].label, "勤務2");  // 540
  EXPECT_EQ(counted[1].label, "勤務3");  // 600 at store 1
  EXPECT_EQ(counted[2].label, "勤務1");  // 600 at store 2
}

// On the actual basis, the record for person 5 on 04-03 drops the planned duties of both stores
// for that day. The record for 04-04 has no blocks and gives an empty list instead of falling back
// to the plan.
TEST(CompanyWorkEntries, ARecordedDayReplacesThePlanOfEveryStoreOnlyOnTheActualBasis) {
  Company c = testing::two_store_company();
  c.duties = {duty(1, 5, 1, "2026-04-03", 540, 720), duty(2, 5, 2, "2026-04-03", 780, 1020),
              duty(3, 5, 1, "2026-04-04", 540, 720)};
  c.actualDays->push_back({5, "2026-04-03", {block(1, 600, 700)}, ""});
  c.actualDays->push_back({5, "2026-04-04", {}, "休み"});

  const WorkEntryMap actual = company_work_entries(c, true);
  EXPECT_EQ(actual.at({5, "2026-04-03"}), std::vector<WorkBlock>{block(1, 600, 700)});
  EXPECT_TRUE(actual.at({5, "2026-04-04"}).empty());
  EXPECT_EQ(company_work_entries(c, false).at({5, "2026-04-03"}).size(), 2u);

  // A document of the first format has no list: the actual basis is the plan.
  c.actualDays.reset();
  EXPECT_EQ(company_work_entries(c, true), company_work_entries(c, false));
}

// Three rows are expected: person 5 on 04-01 and 04-07, and person 6 on 04-02. Person 5's 04-02
// and person 6's 04-01 hold only zero-work blocks, and staff 99 is not among the people, so none
// of these gives a row.
TEST(CompanyWorkDays, OneRowPerPersonAndDateAcrossStoresByTheHomeStoresNightWindow) {
  Company c = testing::two_store_company();
  c.people = {person(5, "佐藤", 1), person(6, "田中", 2)};
  c.duties = {duty(1, 5, 2, "2026-04-07", 1080, 1440, 60, 1200), duty(2, 5, 1, "2026-04-07", 540, 840, 30, 720),
              duty(3, 5, 1, "2026-04-01", 600, 660),
              // No worked time: alone it gives no row, beside a worked block it still counts.
              duty(4, 5, 2, "2026-04-02", 600, 630, 30, 600), duty(5, 6, 1, "2026-04-01", 500, 560, 60, 500),
              duty(6, 6, 1, "2026-04-02", 500, 560, 60, 500), duty(7, 6, 2, "2026-04-02", 1300, 1400),
              // A person the document does not know.
              duty(8, 99, 1, "2026-04-01", 540, 600)};
  // Store 2's window becomes 1200–1440. Judged by it, person 5's store-2 block 1080–1440 with its
  // break at 1200 would get 240 − 60 = 180 night minutes instead of 120.
  MemberSettingsMap settings = testing::default_settings({1, 2});
  settings[2].legal.nightFromMin = 1200;  // the store's own window does not judge person 5
  settings[2].legal.nightToMin = 1440;

  const auto rows = company_work_days(c, company_work_entries(c, true), settings, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].date, "2026-04-01");
  EXPECT_EQ(rows[0].day, 0u);
  const model::WorkDayRow& r = rows[1];
  EXPECT_EQ(r.staffId, 5);
  EXPECT_EQ(r.date, "2026-04-07");
  EXPECT_EQ(r.day, 6u);
  EXPECT_EQ(r.startMin, 540);
  EXPECT_EQ(r.endMin, 1440);
  EXPECT_EQ(r.breakMin, 90);
  // The store 1 block gives 300 − 30 = 270 and the store 2 block gives 360 − 60 = 300, so 570 in
  // all. The start and end span the blocks of both stores.
  EXPECT_EQ(r.workMin, 300 - 30 + 360 - 60);
  EXPECT_EQ(r.nightMin, 120);  // 22:00–24:00 by store 1's window; the break 20:00–21:00 lies outside
  EXPECT_FALSE(r.isActual);
  // Person 6 (home store 2): 2026-04-02 has a worked block beside the empty one.
  EXPECT_EQ(rows[2].staffId, 6);
  // The zero-work block 500–560 still sets the start and adds its 60-minute break, but only
  // 1300–1400 adds to the worked minutes.
  EXPECT_EQ(rows[2].startMin, 500);
  EXPECT_EQ(rows[2].endMin, 1400);
  EXPECT_EQ(rows[2].breakMin, 60);
  EXPECT_EQ(rows[2].workMin, 100);
  EXPECT_EQ(rows[2].nightMin, 100);  // 21:40–23:20, inside store 2's window from 20:00
}

TEST(CompanyWorkDays, IsActualOnlyForRecordedDaysOnTheActualBasis) {
  Company c = testing::two_store_company();
  c.people = {person(5, "佐藤", 1)};
  c.duties = {duty(1, 5, 1, "2026-04-03", 540, 720), duty(2, 5, 1, "2026-04-04", 540, 720)};
  c.actualDays->push_back({5, "2026-04-03", {block(2, 540, 600)}, ""});
  c.actualDays->push_back({5, "2026-04-04", {}, ""});
  const auto settings = testing::default_settings({1, 2});

  // The 04-03 record replaces the planned 540–720 at store 1 with 60 minutes at store 2, whichever
  // store the block belongs to.
  const auto actual = company_work_days(c, company_work_entries(c, true), settings, true);
  ASSERT_EQ(actual.size(), 1u);  // the recorded day off gives no row
  EXPECT_TRUE(actual[0].isActual);
  EXPECT_EQ(actual[0].workMin, 60);

  // On the plan basis both duties give 180-minute rows, and no row is marked actual, even for the
  // recorded days.
  const auto plan = company_work_days(c, company_work_entries(c, false), settings, false);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_FALSE(plan[0].isActual);
  EXPECT_EQ(plan[0].workMin, 180);
}

}  // namespace
}  // namespace harvo::company
