/*
 * Measures unmet staffing for one store and day with store_day_shortages, shortage_minutes,
 * coverage_group_shortage and total_shortage. It also checks that StoreMeter, fed each appended or
 * removed duty, matches a fresh measure. Pattern rows count 60 minutes per missing person, and
 * time slots count their length per missing person. Role groups owe 60 minutes per missing member,
 * even on closed days. plain_table rebuilds a day's table through engine::build_staffing_table as
 * the reference.
 */
#include "company/planner/shortfall.hpp"

#include <gtest/gtest.h>

#include "company/planner/duty_time.hpp"
#include "company_fixture.hpp"

namespace harvo::company {
namespace {

using testing::CompanyFixture;

constexpr std::size_t kMay10 = 9;  // a Sunday

model::TimeNeed need(std::int64_t from, std::int64_t to, std::int64_t total,
                     std::vector<model::RoleNeed> roles = {}) {
  return {from, to, total, std::move(roles)};
}

// Store 1 of May 2026 with time needs every weekday; persons 1..3 hold role 1 there.
CompanyFixture timed(std::vector<model::TimeNeed> needs) {
  CompanyFixture f;
  auto& plan = f.store(1);
  plan.rules.weekdayNeeds.assign(7, needs);
  for (std::int64_t id = 1; id <= 3; ++id) f.person(id, 1, {1}, {1});
  f.repoint();
  return f;
}

TEST(Shortfall, PatternRowsCountAnHourPerMissingPerson) {
  CompanyFixture f;
  auto& plan = f.store(1);
  testing::add_pattern(plan, 1, 540, 1020, 60);
  // Day 9 asks for two people on pattern 1 and nobody works yet: 2 × 60 = 120.
  plan.needs.push_back({static_cast<std::uint32_t>(kMay10), 1, 1, 2});
  f.person(1, 1, {1}, {1});
  f.repoint();
  EXPECT_EQ(shortage_minutes(store_day_shortages(f.company, f.plans[1], 1, kMay10)), 120);
  // A custom duty that covers the pattern's times fills a seat; one that starts late does not.
  f.add(CompanyFixture::duty(1, 1, "2026-05-10", 600, 1020));
  EXPECT_EQ(shortage_minutes(store_day_shortages(f.company, f.plans[1], 1, kMay10)), 120);
  // Starting at 540 lets the duty cover 540..1020 and fill one of the two seats, leaving 60.
  f.company.duties.back().fromMin = 540;
  auto day = store_day_shortages(f.company, f.plans[1], 1, kMay10);
  EXPECT_EQ(shortage_minutes(day), 60);
  EXPECT_FALSE(day.timed);
  EXPECT_EQ(day.assigned, 1);
}

TEST(Shortfall, TimeSlotsCountTheirLength) {
  CompanyFixture f = timed({need(540, 780, 1), need(780, 1020, 2)});
  auto day = store_day_shortages(f.company, f.plans[1], 1, kMay10);
  EXPECT_TRUE(day.timed);
  // One person short on 540..780 is 240 minutes, and two short on 780..1020 are 2 × 240 = 480.
  EXPECT_EQ(shortage_minutes(day), 240 + 480);
}

TEST(Shortfall, NightDutyOfTheDayBeforeFillsEarlySlotsButIsNotAssigned) {
  CompanyFixture f = timed({need(0, 240, 1)});
  // 1320..1560 on the 9th runs 120 minutes past midnight, so the 10th's 0..240 slot splits into
  // 0..120 covered and 120..240 missing one.
  f.add(CompanyFixture::duty(1, 1, "2026-05-09", 1320, 1560));
  auto day = store_day_shortages(f.company, f.plans[1], 1, kMay10);
  ASSERT_EQ(day.rows.size(), 2u);
  EXPECT_EQ(day.rows[0].missing, 0);
  EXPECT_EQ(day.rows[1].startMin, 120);
  EXPECT_EQ(day.rows[1].missing, 1);
  EXPECT_EQ(day.assigned, 0);
  EXPECT_EQ(shortage_minutes(day), 120);
}

TEST(Shortfall, DutyBreakSitsWhereTheDutyPutsIt) {
  CompanyFixture f = timed({need(540, 1020, 1)});
  Duty d = CompanyFixture::duty(1, 1, "2026-05-10", 540, 1020, 60);
  // With the break placed at 600..660 the single person is away then, leaving exactly that hour
  // short.
  d.breakStartMin = 600;
  f.add(d);
  auto day = store_day_shortages(f.company, f.plans[1], 1, kMay10);
  ASSERT_EQ(shortage_minutes(day), 60);
  bool found = false;
  for (const auto& row : day.rows) found = found || (row.startMin == 600 && row.endMin == 660 && row.missing == 1);
  EXPECT_TRUE(found);
}

TEST(Shortfall, RoleGroupsCountPeopleByTheirRolesInThisStore) {
  CompanyFixture f;
  auto& plan = f.store(1);
  plan.days[kMay10].kind = "busy";
  // Person 1's store role 2 is in the group and person 2's role 3 is not, so only one of the two
  // counts and one is still missing; with the plan's staff cleared neither counts, giving 2.
  plan.coverage.push_back({1, "group", 0, {1, 2}, 1, 2, 0});
  f.person(1, 1, {1}, {2});
  f.person(2, 1, {1}, {3});
  f.company.people[1].staff.roleIds = {1};  // the record's own roles do not count in a store
  f.repoint();
  f.add(CompanyFixture::duty(1, 1, "2026-05-10", 540, 780));
  f.add(CompanyFixture::duty(2, 1, "2026-05-10", 540, 780));
  EXPECT_EQ(coverage_group_shortage(f.company.duties, f.plans[1], 1, kMay10), 1);
  auto day = store_day_shortages(f.company, f.plans[1], 1, kMay10);
  EXPECT_EQ(day.missing, 1);
  EXPECT_EQ(day.assigned, 2);

  f.plans[1].staff.clear();
  EXPECT_EQ(coverage_group_shortage(f.company.duties, f.plans[1], 1, kMay10), 2);
}

TEST(Shortfall, ClosedDaysStillOweTheirRoleGroupsInTheTotal) {
  CompanyFixture f;
  auto& plan = f.store(1);
  plan.coverage.push_back({1, "group", 0, {1}, 1, 0, 0});
  for (auto& d : plan.days) d.open = false;
  f.person(1, 1, {1}, {1});
  f.repoint();
  auto day = store_day_shortages(f.company, f.plans[1], 1, kMay10);
  EXPECT_TRUE(day.rows.empty());
  EXPECT_EQ(day.missing, 0);
  // Closed days have no rows, yet the group still owes 60 minutes a day: 31 × 60 for the month and
  // 10 × 60 for the first ten days; a store listed twice counts twice.
  EXPECT_EQ(total_shortage({1}, 31, f.company, f.plans), 31 * 60);
  EXPECT_EQ(total_shortage({1}, 10, f.company, f.plans), 10 * 60);
  EXPECT_EQ(total_shortage({1, 1}, 31, f.company, f.plans), 2 * 31 * 60);
  EXPECT_EQ(total_shortage({}, 31, f.company, f.plans), 0);
  // Day index 31 is past May's last index, 30, so it gives an empty table and no group shortage.
  EXPECT_EQ(store_day_shortages(f.company, f.plans[1], 1, 31), engine::DayStaffing{});
  EXPECT_EQ(coverage_group_shortage(f.company.duties, f.plans[1], 1, 31), 0);
}

TEST(Shortfall, MeterFollowsAppendedDutiesLikeAFreshMeasure) {
  CompanyFixture f = timed({need(480, 1320, 2, {{1, 1}})});
  StoreMeter meter(f.company, f.plans[1], 1);
  const std::int64_t empty = meter.day_shortfall(kMay10);
  // Two people over 480..1320 with nobody working: 2 × 840 = 1680.
  EXPECT_EQ(empty, 2 * 840);
  Duty d = CompanyFixture::duty(2, 1, "2026-05-10", 480, 900, 45);
  d.breakStartMin = 700;
  // The duty goes into company.duties before duty_appended is called, and is popped before
  // last_duty_removed; the meter is fed in that order.
  f.company.duties.push_back(d);
  meter.duty_appended();
  const std::int64_t one = meter.day_shortfall(kMay10);
  EXPECT_EQ(one, shortage_minutes(store_day_shortages(f.company, f.plans[1], 1, kMay10)));
  // Person 2 holds role 1, so the duty 480..900 with a 45-minute break covers 420 − 45 = 375
  // minutes of one seat: 1680 − 375 = 1305.
  EXPECT_EQ(one, 2 * 840 - (420 - 45));
  f.company.duties.pop_back();
  meter.last_duty_removed();
  EXPECT_EQ(meter.day_shortfall(kMay10), empty);
}

// The day's table made the plain way: a copy of the plan with one pattern (and its break rule)
// per duty taken, numbered -1, -2, ... in duty order.
engine::DayStaffing plain_table(const Company& c, const model::PlanInput& plan, std::int64_t store, std::size_t day) {
  model::PlanInput copy = plan;
  std::vector<model::Assignment> rows;
  const std::int64_t e = date_epoch_day(plan.days[day].date);
  std::int64_t next = -1;
  for (const Duty& d : c.duties) {
    const std::int64_t diff = date_epoch_day(d.date) - e;
    if (d.storeId != store || (diff != 0 && diff != -1)) continue;
    model::Assignment a;
    a.staffId = d.personId;
    a.date = d.date;
    a.kind = "pattern";
    a.patternId = next;
    a.fromMin = d.fromMin;
    a.toMin = d.toMin;
    a.breakMin = d.breakMin;
    copy.patterns.push_back({next, d.label, d.fromMin, d.toMin, d.breakMin, 0});
    copy.rules.patternRules.push_back({next, d.breakStartMin, d.restAfter});
    rows.push_back(a);
    --next;
  }
  return engine::build_staffing_table(copy, rows, day);
}

TEST(Shortfall, SharedShapesGiveTheTableOfOnePatternPerDuty) {
  // Role needs on the day and evening slots make the tables depend on the roles each person holds
  // in the store, which person 4 with roles 1 and 2 widens.
  CompanyFixture f = timed({need(0, 300, 1), need(540, 1020, 3, {{1, 1}, {2, 1}}), need(1020, 1440, 2, {{2, 1}})});
  f.company.people[1].memberships[0].roleIds = {2};
  f.person(4, 1, {1}, {1, 2});
  f.repoint();
  auto add = [&](std::int64_t person, const char* date, std::int64_t from, std::int64_t to, std::int64_t brk,
                 std::int64_t brk_start) {
    Duty d = CompanyFixture::duty(person, 1, date, from, to, brk);
    d.breakStartMin = brk_start;
    f.add(d);
  };
  add(1, "2026-05-09", 1200, 1620, 30, 1380);  // into the small hours of the 10th
  add(2, "2026-05-10", 540, 1020, 60, 720);
  add(3, "2026-05-10", 540, 1020, 60, 780);     // same times, another break
  add(4, "2026-05-10", 600, 1400, 60, 900);
  add(1, "2026-05-10", 1020, 1440, 0, 1020);
  add(3, "2026-05-11", 540, 1020, 60, 720);     // the next day: not on the 10th's table
  StoreMeter meter(f.company, f.plans[1], 1);
  // For the 9th, 10th and 11th, the meter's table and the plain one must agree on rows, needs and
  // shortfall.
  for (std::size_t day : {kMay10 - 1, kMay10, kMay10 + 1}) {
    engine::DayStaffing plain = plain_table(f.company, f.plans[1], 1, day);
    const engine::DayStaffing& shared = meter.staffing(day);
    EXPECT_EQ(shared.rows, plain.rows) << day;
    EXPECT_EQ(shared.need, plain.need) << day;
    EXPECT_EQ(shortage_minutes(shared), shortage_minutes(plain)) << day;
  }
  // A nonzero shortfall on the 10th keeps the comparison from passing on empty tables.
  EXPECT_GT(shortage_minutes(meter.staffing(kMay10)), 0);
}

}  // namespace
}  // namespace harvo::company
