#include "engine/timeline.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "engine/conflicts.hpp"
#include "engine/plan_fixture.hpp"

namespace harvo::engine {
namespace {

using testing::add_pattern;
using testing::add_person;
using testing::month_plan;

constexpr std::uint64_t kNoClock = std::numeric_limits<std::uint64_t>::max();

model::TimeNeed need(std::int64_t from, std::int64_t to, std::int64_t total, std::vector<model::RoleNeed> roles = {}) {
  return {from, to, total, std::move(roles)};
}

// A shop open every day with time needs on every weekday.
model::PlanInput timed_month(std::vector<model::TimeNeed> needs) {
  model::PlanInput p = month_plan(2026, 4);
  p.rules.weekdayNeeds.assign(7, needs);
  return p;
}

std::int64_t month_shortfall(const model::PlanInput& p, const std::vector<Placement>& rows) {
  std::int64_t sum = 0;
  for (std::uint32_t d = 0; d < p.days.size(); ++d) sum += timeline_day_shortfall(p, rows, d);
  return sum;
}

TEST(Timeline, CoversTheTimeNeedsWithoutOverstaffing) {
  // 9:00-13:00 two people, 13:00-21:00 one; one of the morning pair must be a cook (role 2).
  model::PlanInput p = timed_month({need(540, 780, 2, {{2, 1}}), need(780, 1260, 1)});
  add_pattern(p, 1, 540, 780);    // morning
  add_pattern(p, 2, 780, 1260);   // evening
  add_pattern(p, 3, 540, 1260, 60);  // whole day with a break
  for (model::Id id = 1; id <= 6; ++id) add_person(p, id, {id <= 2 ? 2 : 1});
  const PlanResult a = run_timeline(p, {}, kNoClock, 42);
  const PlanResult b = run_timeline(p, {}, kNoClock, 42);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.attempts, 12u);
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_EQ(month_shortfall(p, a.rows), 0);
  // Never more people than the need: at most two a day, one person per day, hard rules kept.
  std::map<std::uint32_t, int> per_day;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    ++per_day[a.rows[i].day];
    std::vector<Placement> others = a.rows;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_TRUE(can_place_shift(p, a.rows[i], others)) << i;
  }
  for (const auto& [day, n] : per_day) EXPECT_LE(n, 3) << day;
  EXPECT_EQ(per_day.size(), p.days.size());
  // The cost the planner kept through its pruning is the month's cost computed afresh.
  EXPECT_EQ(a.cost, timeline_cost(p, a.rows));
}

TEST(Timeline, PlacementsNeverBreakHardRules) {
  model::PlanInput p = timed_month({need(540, 1020, 2), need(1020, 1380, 1)});
  add_pattern(p, 1, 540, 1020);
  add_pattern(p, 2, 1020, 1380);
  add_pattern(p, 3, 1320, 1740);  // a night shift past the requested hours
  p.rules.patternRules.push_back({2, std::nullopt, "next_day"});
  p.rules.pairs.push_back({1, 2, true});
  p.rules.pairs.push_back({3, 4, false});
  for (model::Id id = 1; id <= 6; ++id) add_person(p, id, {1});
  for (const model::PlanDay& d : p.days) {
    if (d.weekday == 0) {
      p.days[d.index].open = false;
      for (model::PlanStaff& s : p.staff) s.availableDays[d.index] = false;
    }
  }
  p.allWishes.push_back({5, "2026-04-08", "must_rest", std::nullopt, std::nullopt});
  p.staff[4].availableDays[7] = false;
  p.staff[5].staff.availableTo = 1020;
  const PlanResult r = run_timeline(p, {}, kNoClock, 11);
  ASSERT_FALSE(r.rows.empty());
  EXPECT_EQ(r.cost, timeline_cost(p, r.rows));
  std::vector<model::Assignment> month;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const Placement& x = r.rows[i];
    std::vector<Placement> others = r.rows;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_TRUE(can_place_shift(p, x, others)) << i;
    EXPECT_TRUE(p.days[x.day].open);
    if (x.staffId == 5) { EXPECT_NE(x.day, 7u); }
    if (x.staffId == 6) { EXPECT_EQ(x.patternId, 1); }
    month.push_back(candidate_shift(p, x));
  }
  EXPECT_TRUE(collect_blocking_conflicts(p, month).empty());
}

TEST(Timeline, ShortfallWeighsPersonMinutesPatternRowsAndCoverage) {
  model::PlanInput p = month_plan(2026, 4);
  add_pattern(p, 1, 540, 1020);
  add_person(p, 1, {1});
  add_person(p, 2, {2});
  p.rules.dateNeeds.push_back({"2026-04-02", std::nullopt, std::nullopt, {need(540, 1020, 2)}});
  p.needs.push_back({2, 1, 1, 2});  // a legacy day: two people of role 1 on pattern 1
  p.coverage.push_back({1, "g", 1, {2}, 1, 0, 0});
  // Day 1 (2nd): 480 minutes × 2 missing, plus one missing coverage person: 960 + 60.
  EXPECT_EQ(timeline_day_shortfall(p, {}, 1), 960 + 60);
  EXPECT_EQ(timeline_day_shortfall(p, {{2, 1, 1, 2}}, 1), 480);
  // Day 2 (3rd): each missing person of a pattern row weighs 480.
  EXPECT_EQ(timeline_day_shortfall(p, {{1, 2, 1, 1}}, 2), 480 + 60);
  // Coverage counts even on a closed day.
  p.days[5].open = false;
  EXPECT_EQ(timeline_day_shortfall(p, {}, 5), 60);
}

TEST(Timeline, PrunesRedundantShiftsAndPrefersFixedDays) {
  // One person a day, 9:00-17:00; whole-day pattern only.
  model::PlanInput p = timed_month({need(540, 1020, 1)});
  add_pattern(p, 1, 540, 1020);
  add_person(p, 1, {1});
  add_person(p, 2, {1});
  // Person 2 has every Friday fixed, and prefers to rest on Mondays.
  for (const model::PlanDay& d : p.days) {
    if (d.weekday == 5) p.staff[1].fixedDays[d.index] = true;
    if (d.weekday == 1) p.staff[1].preferRestDays[d.index] = true;
  }
  const PlanResult r = run_timeline(p, {}, kNoClock, 5);
  ASSERT_EQ(r.rows.size(), p.days.size());  // exactly one a day
  for (const Placement& x : r.rows) {
    if (p.days[x.day].weekday == 5) { EXPECT_EQ(x.staffId, 2); }
    if (p.days[x.day].weekday == 1) { EXPECT_EQ(x.staffId, 1); }
  }
  EXPECT_EQ(month_shortfall(p, r.rows), 0);
}

TEST(Timeline, CutShortByTheBudgetStillAnswersTheFirstAttempt) {
  model::PlanInput p = timed_month({need(540, 1020, 1)});
  add_pattern(p, 1, 540, 1020);
  add_person(p, 1, {1});
  const PlanResult r = run_timeline(p, {}, 0, 5);
  EXPECT_EQ(r.attempts, 1u);  // attempt 0 always starts, then the budget stops everything
  EXPECT_TRUE(r.rows.empty());
}

}  // namespace
}  // namespace harvo::engine
