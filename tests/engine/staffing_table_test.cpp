#include "engine/staffing_table.hpp"

#include <gtest/gtest.h>

#include "engine/measures.hpp"
#include "engine/plan_fixture.hpp"
#include "json/write.hpp"

namespace harvo::engine {
namespace {

using model::Assignment;
using testing::add_pattern;
using testing::add_person;
using testing::custom_shift;
using testing::month_plan;
using testing::pattern_shift;
using testing::rest_row;

struct Slot {
  std::int64_t start, end, need, have, missing;
};

void expect_rows(const DayStaffing& t, const std::vector<Slot>& want) {
  ASSERT_EQ(t.rows.size(), want.size()) << json::to_json_text(t);
  for (std::size_t i = 0; i < want.size(); ++i) {
    const TimeStaffing& r = t.rows[i];
    EXPECT_EQ((std::vector{r.startMin, r.endMin, r.need, r.have, r.missing}),
              (std::vector{want[i].start, want[i].end, want[i].need, want[i].have, want[i].missing}))
        << "row " << i << " of " << json::to_json_text(t);
  }
}

model::PlanInput timed_plan(std::vector<model::TimeNeed> needs) {
  model::PlanInput p = month_plan(2025, 4);
  p.rules.weekdayNeeds.assign(7, needs);
  return p;
}

TEST(StaffingTable, TimeSlotsSplitWhereWorkStartsAndEnds) {
  model::PlanInput p = timed_plan({{540, 1020, 2, {}}});
  add_person(p, 1);
  add_person(p, 2);
  std::vector<Assignment> rows = {custom_shift(1, "2025-04-10", 540, 780), custom_shift(2, "2025-04-10", 720, 1020),
                                  rest_row(3, "2025-04-10"), custom_shift(9, "2025-04-10", 0, 1440)};
  DayStaffing t = build_staffing_table(p, rows, 9);
  EXPECT_TRUE(t.timed);
  EXPECT_EQ(t.assigned, 3);  // not-rest rows, whoever works them (9 is not in the plan)
  expect_rows(t, {{540, 720, 2, 1, 1}, {720, 780, 2, 2, 0}, {780, 1020, 2, 1, 1}});
  EXPECT_EQ(t.need, 2);
  EXPECT_EQ(t.missing, 1);
  EXPECT_FALSE(t.rows[0].patternId);
}

TEST(StaffingTable, BreakSitsHalfwayOrWhereThePatternRuleFixesIt) {
  model::PlanInput p = timed_plan({{540, 1080, 1, {}}});
  add_person(p, 1);
  add_pattern(p, 7, 540, 1080, 60);
  std::vector<Assignment> rows = {pattern_shift(1, "2025-04-10", 7)};
  // 480 worked minutes: the break starts 240 minutes in, at 13:00.
  expect_rows(build_staffing_table(p, rows, 9), {{540, 780, 1, 1, 0}, {780, 840, 1, 0, 1}, {840, 1080, 1, 1, 0}});
  p.rules.patternRules.push_back({7, 600, "none"});
  expect_rows(build_staffing_table(p, rows, 9), {{540, 600, 1, 1, 0}, {600, 660, 1, 0, 1}, {660, 1080, 1, 1, 0}});
  // A fixed start past the end is held so the break still ends with the shift.
  p.rules.patternRules[0].breakStartMin = 1070;
  expect_rows(build_staffing_table(p, rows, 9), {{540, 1020, 1, 1, 0}, {1020, 1080, 1, 0, 1}});
  // A custom shift uses its own break; a pattern shift ignores the row's.
  rows = {custom_shift(1, "2025-04-10", 540, 700, 30)};  // (160 - 30) / 30 = 4 -> 60 minutes in
  expect_rows(build_staffing_table(p, rows, 9), {{540, 600, 1, 1, 0}, {600, 630, 1, 0, 1}, {630, 700, 1, 1, 0},
                                                 {700, 1080, 1, 0, 1}});
}

TEST(StaffingTable, NightShiftsOfTheDayBeforeCountAcrossMidnightAndTheMonthBorder) {
  model::PlanInput p = timed_plan({{0, 600, 1, {}}});
  add_person(p, 1);
  add_person(p, 2);
  add_pattern(p, 3, 1320, 1740);
  // Inside the month: the 9th's night shift reaches the 10th until 5:00.
  std::vector<Assignment> rows = {pattern_shift(1, "2025-04-09", 3)};
  expect_rows(build_staffing_table(p, rows, 9), {{0, 300, 1, 1, 0}, {300, 600, 1, 0, 1}});
  // The month's first day: the previous month's saved night shift counts too.
  p.adjacentAssignments = {pattern_shift(2, "2025-03-31", 3), custom_shift(1, "2025-03-31", 1380, 1560)};
  expect_rows(build_staffing_table(p, {}, 0), {{0, 120, 1, 2, 0}, {120, 300, 1, 1, 0}, {300, 600, 1, 0, 1}});
  // The same shift dated two days before reaches nothing.
  rows = {pattern_shift(1, "2025-04-08", 3)};
  expect_rows(build_staffing_table(p, rows, 9), {{0, 600, 1, 0, 1}});
}

TEST(StaffingTable, RoleSeatsAreMatchedToFillAsManyAsPossible) {
  // Two role seats of 1 and total 3: a third seat open to anyone.
  model::PlanInput p = timed_plan({{540, 1020, 3, {{10, 1}, {20, 1}}}});
  add_person(p, 1, {10, 20});  // holds both roles: must move to the seat the others cannot fill
  add_person(p, 2, {10});
  add_person(p, 3, {});
  add_person(p, 4, {});
  std::vector<Assignment> rows = {custom_shift(1, "2025-04-10", 540, 1020), custom_shift(2, "2025-04-10", 540, 1020)};
  DayStaffing t = build_staffing_table(p, rows, 9);
  expect_rows(t, {{540, 1020, 3, 2, 1}});
  ASSERT_EQ(t.rows[0].roles.size(), 2u);
  EXPECT_EQ(t.rows[0].roles[0].staffIds, std::vector<std::int64_t>{2});
  EXPECT_EQ(t.rows[0].roles[1].staffIds, std::vector<std::int64_t>{1});
  // People without the roles fill only the open seat; the second of them is surplus.
  rows.push_back(custom_shift(3, "2025-04-10", 540, 1020));
  rows.push_back(custom_shift(4, "2025-04-10", 540, 1020));
  t = build_staffing_table(p, rows, 9);
  expect_rows(t, {{540, 1020, 3, 4, 0}});
  // Without anybody for role 20 its seat stays empty even with people to spare.
  rows = {custom_shift(2, "2025-04-10", 540, 1020), custom_shift(3, "2025-04-10", 540, 1020),
          custom_shift(4, "2025-04-10", 540, 1020)};
  t = build_staffing_table(p, rows, 9);
  expect_rows(t, {{540, 1020, 3, 3, 1}});
  EXPECT_EQ(t.rows[0].roles[0].have, 1);
  EXPECT_EQ(t.rows[0].roles[1].have, 0);
}

TEST(StaffingTable, DateNeedsOverrideTheWeekdayAndClosedDaysHaveNoRows) {
  model::PlanInput p = timed_plan({{540, 1020, 2, {}}});
  p.rules.openingHours.assign(7, std::vector<model::TimeRange>{{540, 1020}});
  p.rules.dateNeeds.push_back({"2025-04-10", "x", "繁忙日", {}});
  add_person(p, 1);
  std::vector<Assignment> rows = {custom_shift(1, "2025-04-10", 540, 1020)};
  DayStaffing t = build_staffing_table(p, rows, 9);
  EXPECT_TRUE(t.timed);
  EXPECT_TRUE(t.rows.empty());
  EXPECT_EQ(t.need, 0);
  EXPECT_EQ(t.profileName, "繁忙日");
  ASSERT_TRUE(t.openingHours);
  EXPECT_EQ(t.openingHours->size(), 1u);

  p.days[9].open = false;
  p.rules.dateNeeds.clear();
  t = build_staffing_table(p, rows, 9);
  EXPECT_TRUE(t.timed);
  EXPECT_EQ(t.assigned, 1);
  EXPECT_TRUE(t.rows.empty());
  EXPECT_EQ(t.need, 0);
  EXPECT_EQ(t.missing, 0);
  EXPECT_FALSE(t.profileName);
}

TEST(StaffingTable, PatternDaysSeatPeopleByRoleAndPattern) {
  model::PlanInput p = month_plan(2025, 4);
  add_pattern(p, 1, 540, 1080);
  add_pattern(p, 2, 1020, 1320);
  add_pattern(p, 3, 600, 900);  // no cell that day: no row
  add_person(p, 1, {10});
  add_person(p, 2, {10, 20});
  add_person(p, 3, {20});
  add_person(p, 4, {10});
  p.needs = {{9, 10, 1, 1}, {9, 20, 1, 1}, {9, 10, 2, 1}, {8, 10, 1, 5}};
  std::vector<Assignment> rows = {
      pattern_shift(2, "2025-04-10", 1),              // seats at role 10 first, moves to 20 for person 1
      custom_shift(1, "2025-04-10", 480, 1140),        // 8:00-19:00 covers 9:00-18:00
      custom_shift(4, "2025-04-10", 600, 1140),        // 10:00-19:00 does not
      pattern_shift(3, "2025-04-10", 3),               // a pattern without a cell: assigned only
  };
  DayStaffing t = build_staffing_table(p, rows, 9);
  EXPECT_FALSE(t.timed);
  EXPECT_EQ(t.assigned, 4);
  ASSERT_EQ(t.rows.size(), 2u) << json::to_json_text(t);
  EXPECT_EQ(t.rows[0].patternId, 1);
  EXPECT_EQ(t.rows[0].need, 2);
  EXPECT_EQ(t.rows[0].have, 2);
  EXPECT_EQ(t.rows[0].roles[0].staffIds, std::vector<std::int64_t>{1});
  EXPECT_EQ(t.rows[0].roles[1].staffIds, std::vector<std::int64_t>{2});
  EXPECT_EQ(t.rows[1].patternId, 2);
  EXPECT_EQ(t.rows[1].missing, 1);
  EXPECT_EQ(t.need, 3);
  EXPECT_EQ(t.missing, 1);
  // A person on leave (not in the plan's staff) is assigned but in no row.
  p.staff.erase(p.staff.begin() + 1);
  t = build_staffing_table(p, rows, 9);
  EXPECT_EQ(t.assigned, 4);
  EXPECT_EQ(t.rows[0].have, 1);
}

TEST(StaffingTable, ReusedTableGivesTheSameAsOneOffBuilds) {
  model::PlanInput p = timed_plan({{420, 900, 2, {{10, 1}}}, {900, 1380, 3, {{20, 1}}}});
  p.rules.dateNeeds.push_back({"2025-04-05", std::nullopt, "p", {{600, 1200, 1, {}}}});
  p.rules.weekdayNeeds[0] = std::nullopt;  // Sundays fall back to pattern cells
  add_pattern(p, 1, 420, 900, 45);
  add_pattern(p, 2, 900, 1380, 60);
  add_pattern(p, 3, 1320, 1800);
  for (std::int64_t s = 1; s <= 8; ++s) add_person(p, s, {s % 2 ? 10 : 20, s % 3 ? 20 : 30});
  for (std::uint32_t d = 0; d < p.days.size(); ++d) {
    if (p.days[d].weekday == 0) p.needs.push_back({d, 10, 1, 2});
  }
  std::vector<Assignment> rows;
  for (std::uint32_t d = 0; d < p.days.size(); ++d) {
    for (std::int64_t s = 1; s <= 8; ++s) {
      if ((d + s) % 3 == 0) rows.push_back(pattern_shift(s, p.days[d].date, 1 + (d + s) % 3 + (s % 2)));
    }
  }
  StaffingTable table(p);
  DayStaffing reused;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t d = 0; d < p.days.size(); ++d) {
      table.build(rows, d, reused);
      ASSERT_EQ(reused, build_staffing_table(p, rows, d)) << "day " << d;
    }
  }
  auto all = collect_day_staffing(p, rows, 3, 6);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].day, 3u);
  EXPECT_TRUE(collect_day_staffing(p, rows, 6, 6).empty());
}

// The most seats any assignment of people to seats can fill, by trying every choice.
int most_filled(const std::vector<std::vector<std::int64_t>>& people_roles,
                const std::vector<std::optional<std::int64_t>>& seats, std::size_t person, std::vector<bool>& taken) {
  if (person == people_roles.size()) return 0;
  int best = most_filled(people_roles, seats, person + 1, taken);  // this person sits nowhere
  for (std::size_t s = 0; s < seats.size(); ++s) {
    if (taken[s]) continue;
    const auto& roles = people_roles[person];
    if (seats[s] && std::find(roles.begin(), roles.end(), *seats[s]) == roles.end()) continue;
    taken[s] = true;
    best = std::max(best, 1 + most_filled(people_roles, seats, person + 1, taken));
    taken[s] = false;
  }
  return best;
}

// Every time row must report the people at work through it and leave exactly the seats that no
// seating could fill, on random days of short shifts and role seats.
TEST(StaffingTable, TimeRowsMatchABruteForceCountOfPresenceAndSeating) {
  std::uint64_t rng = 2024;
  auto draw = [&](std::uint64_t n) { return static_cast<std::int64_t>(engine::next_random(rng) % n); };
  for (int round = 0; round < 300; ++round) {
    model::TimeNeed need{480, 1080, 0, {}};
    for (std::int64_t role = 1; role <= 2; ++role) {
      if (draw(2)) need.roles.push_back({role, draw(3)});
    }
    std::int64_t role_sum = 0;
    for (const auto& rn : need.roles) role_sum += rn.count;
    // Often no open seat at all, where who takes which role seat decides what stays empty.
    need.total = draw(2) ? role_sum : 1 + draw(5);
    model::PlanInput p = timed_plan({need});
    std::vector<Assignment> rows;
    const std::int64_t people = 1 + draw(6);
    for (std::int64_t s = 1; s <= people; ++s) {
      std::vector<std::int64_t> roles;
      if (draw(2)) roles.push_back(1);
      if (draw(2)) roles.push_back(2);
      add_person(p, s, roles);
      const std::int64_t from = 420 + 60 * draw(10);
      rows.push_back(custom_shift(s, "2025-04-10", from, from + 60 * (1 + draw(6))));
    }
    std::vector<std::optional<std::int64_t>> seats;
    std::int64_t role_seats = 0;
    for (const auto& rn : need.roles) {
      for (std::int64_t k = 0; k < rn.count; ++k) seats.push_back(rn.roleId);
      role_seats += std::max<std::int64_t>(rn.count, 0);
    }
    for (std::int64_t k = role_seats; k < need.total; ++k) seats.push_back(std::nullopt);

    DayStaffing t = build_staffing_table(p, rows, 9);
    ASSERT_FALSE(t.rows.empty());
    EXPECT_EQ(t.rows.front().startMin, 480);
    EXPECT_EQ(t.rows.back().endMin, 1080);
    // Shifts start and end on the hour: every hour inside a row must agree with the row (rows
    // of equal counts are joined).
    for (const TimeStaffing& r : t.rows) {
      ASSERT_EQ(r.startMin % 60, 0);
      for (std::int64_t h = r.startMin; h < r.endMin; h += 60) {
        std::vector<std::vector<std::int64_t>> present;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          if (*rows[i].fromMin <= h && *rows[i].toMin >= h + 60) present.push_back(p.staff[i].staff.roleIds);
        }
        std::vector<bool> taken(seats.size(), false);
        ASSERT_EQ(r.have, static_cast<std::int64_t>(present.size())) << h << " " << json::to_json_text(t);
        ASSERT_EQ(r.missing, static_cast<std::int64_t>(seats.size()) - most_filled(present, seats, 0, taken))
            << "round " << round << " at " << h << ": " << json::to_json_text(t);
      }
    }
  }
}

TEST(StaffingTable, WritesItsJsonForm) {
  model::PlanInput p = timed_plan({{540, 600, 1, {{10, 1}}}});
  add_person(p, 1, {10});
  std::vector<Assignment> rows = {custom_shift(1, "2025-04-10", 540, 600)};
  EXPECT_EQ(json::to_json_text(build_staffing_table(p, rows, 9)),
            R"({"day":9,"date":"2025-04-10","timed":true,"need":1,"assigned":1,"missing":0,"rows":[)"
            R"({"startMin":540,"endMin":600,"patternId":null,"need":1,"have":1,"missing":0,)"
            R"("roles":[{"roleId":10,"need":1,"have":1,"staffIds":[1]}]}],"openingHours":null,"profileName":null})");
}

TEST(MatchStaffToRoles, MovesEarlierPeopleToSeatLaterOnes) {
  model::PlanInput p = month_plan(2025, 4);
  add_pattern(p, 1, 540, 1080);
  add_person(p, 1, {10, 20});
  add_person(p, 2, {10});
  std::vector<Assignment> rows = {pattern_shift(1, "2025-04-10", 1), pattern_shift(2, "2025-04-10", 1)};
  std::vector<SeatPerson> people = {{&p.staff[0].staff, &rows[0]}, {&p.staff[1].staff, &rows[1]}};
  std::vector<PatternSeat> seats = {{10, 1}, {20, 1}, {10, 99}};
  auto m = match_staff_to_roles(p, people, seats);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], 1u);
  EXPECT_EQ(m[1], 0u);
  EXPECT_FALSE(m[2]);  // an unknown pattern fits nobody
}

TEST(WorkIntervals, OfOneAssignment) {
  model::PlanInput p = month_plan(2025, 4);
  add_pattern(p, 1, 540, 1080, 60);
  add_person(p, 1);
  auto w = work_intervals_of_assignment(p, pattern_shift(1, "2025-04-09", 1), 9);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->count, 2u);
  EXPECT_EQ(w->intervals[0], (WorkInterval{540 - 1440, 780 - 1440}));
  EXPECT_FALSE(work_intervals_of_assignment(p, pattern_shift(1, "2025-04-11", 1), 9));
  EXPECT_FALSE(work_intervals_of_assignment(p, pattern_shift(2, "2025-04-10", 1), 9));
  EXPECT_EQ(work_intervals_of_assignment(p, custom_shift(1, "2025-04-10", 540, 600, 0), 9)->count, 1u);
}

}  // namespace
}  // namespace harvo::engine
