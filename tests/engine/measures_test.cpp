/*
 * Checks the engine's measuring helpers against exact expectations: the seeded random stream, the
 * time and stall budget drawn from need and staff, the month's total need, and the worked-day runs
 * that the neighbouring months carry in. Each test builds its input with month_plan and changes
 * only the fields it needs. Because every expected value is exact, any change to a formula, a
 * bound or a border rule shows up as a mismatch.
 */
#include "engine/measures.hpp"

#include <gtest/gtest.h>

#include "engine/plan_fixture.hpp"

namespace harvo::engine {
namespace {

using testing::month_plan;

// Each case follows three draws from one seed and checks both the output and the state left
// behind.
TEST(NextRandom, FollowsXorshift64StarFromKnownSeeds) {
  struct Case {
    std::uint64_t seed;
    std::uint64_t states[3];
    std::uint64_t outputs[3];
  };
  // Worked out independently of this code.
  const Case cases[] = {
      {1, {0x2000001, 0x4004000802801, 0xd004003202803},
       {0x47e4ce4b896cdd1d, 0xabcfa6a8e079651d, 0xb9d10d8feb731f57}},
      {20260901 | 1, {0x26a76ef7875aa, 0xa0924740005e68af, 0x6870f2b3e8403a95},
       {0x70749c9f37f11642, 0xfa9cb3d2b5e4eed3, 0x5642cd7273b543e1}},
      {0xffffffffffffffff, {0xfff0001ffe000000, 0xc00000c7fffffbff, 0x4feb00c60ee01dfe},
       {0xf92cc9e5c6000000, 0x8ff484d8fd1eaee3, 0x346c95f3326fabc6}},
  };
  for (const Case& c : cases) {
    std::uint64_t state = c.seed;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(next_random(state), c.outputs[i]) << c.seed << " draw " << i;
      EXPECT_EQ(state, c.states[i]);
      // The xorshift64* multiplier is 1 modulo 4, so each output keeps the low two bits of the new
      // state.
      EXPECT_EQ(c.outputs[i] % 4, state % 4);
    }
  }
  // Two streams started from the same seed stay equal draw for draw.
  std::uint64_t a = 77, b = 77;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(next_random(a), next_random(b));
}

TEST(EngineBudget, GrowsWithNeedTimesStaffBetweenItsBounds) {
  struct Case {
    std::int64_t need;
    std::uint64_t staff;
    std::uint64_t budget;
    std::uint64_t stall;
  };
  // The cases fit a budget of 400 + 6n milliseconds, held between 500 and 10,000, and a stall
  // limit of 500n, held between 20,000 and 300,000, with n = need × staff / 10. For example, 120 ×
  // 5 gives n = 60, so 760 and 30,000. The last case, whose product exceeds the int64 range, still
  // lands on both ceilings.
  const Case cases[] = {
      {120, 5, 760, 30000},      // n = 60
      {0, 5, 500, 20000},        // nothing needed
      {160, 1, 500, 20000},      // n = 16: 96 ms raised to 100
      {170, 1, 502, 20000},      // n = 17
      {150, 8, 1120, 60000},     // n = 120
      {400, 1, 640, 20000},      // n = 40: the stall floor
      {410, 1, 646, 20500},      // n = 41
      {600, 10, 4000, 300000},   // n = 600: the stall ceiling
      {1600, 10, 10000, 300000}, // n = 1600: the time ceiling
      {25, 0, 500, 20000},       // no staff counts as one
      {-5, 3, 500, 20000},       // a negative need counts as none
      {INT64_MAX, 1000, 10000, 300000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine_budget_for(c.need, c.staff), (EngineBudget{c.budget, c.stall})) << c.need << " x " << c.staff;
  }
}

TEST(TotalNeed, TakesEachOpenDaysPeakFromDateThenWeekdayThenLegacyCells) {
  model::PlanInput p = month_plan(2025, 4);  // 2025-04-01 is a Tuesday
  model::TimeNeed a{540, 720, 2, {}}, b{720, 900, 3, {}}, c{900, 1080, 1, {}};
  p.rules.dateNeeds.push_back({"2025-04-02", std::nullopt, std::nullopt, {a, b, c}});
  p.rules.dateNeeds.push_back({"2025-04-03", std::nullopt, std::nullopt, {a, b, c}});
  p.days[2].open = false;  // the 3rd: its entry adds nothing
  p.rules.weekdayNeeds.assign(7, std::nullopt);
  p.rules.weekdayNeeds[5] = std::vector<model::TimeNeed>{};  // Fridays: set but empty
  p.rules.weekdayNeeds[6] = std::vector<model::TimeNeed>{a, c};  // Saturdays: 2
  // Legacy cells on the 1st (Tuesday) and on Friday the 4th, where the weekday list hides them.
  p.needs = {{0, 1, 1, 2}, {0, 2, 1, 1}, {3, 1, 1, 5}};
  // Open days: 4 Saturdays (5, 12, 19, 26) x 2, the 1st 3, the 2nd 3.
  EXPECT_EQ(total_need(p), 4 * 2 + 3 + 3);
  // With every day closed nothing is needed, and the budget falls to its floors, as it does for
  // zero need.
  for (std::size_t i = 0; i < p.days.size(); ++i) p.days[i].open = false;
  EXPECT_EQ(total_need(p), 0);
  EXPECT_EQ(engine_budget(p), (EngineBudget{500, 20000}));
}

TEST(AdjacentRun, CountsWorkedDaysAcrossBothBorders) {
  model::PlanInput p = month_plan(2025, 4);
  using testing::pattern_shift;
  using testing::rest_row;
  p.adjacentAssignments = {rest_row(1, "2025-03-28"),      pattern_shift(1, "2025-03-29", 1),
                           pattern_shift(1, "2025-03-30", 1), pattern_shift(1, "2025-03-31", 1),
                           pattern_shift(2, "2025-03-31", 1), pattern_shift(1, "2025-05-01", 1),
                           pattern_shift(1, "2025-05-03", 1), rest_row(2, "2025-05-01")};
  // Person 1 worked 29 to 31 March and rested on the 28th, so the run before is 3. Person 1 worked
  // 1 May but not the 2nd, so the run after is 1. Person 2's rest on 1 May gives 0 after.
  EXPECT_EQ(adjacent_run(p, 1), (AdjacentRun{3, 1}));
  EXPECT_EQ(adjacent_run(p, 2), (AdjacentRun{1, 0}));
  EXPECT_EQ(adjacent_run(p, 3), (AdjacentRun{0, 0}));

  // Runs cross the year's end in both directions, whatever order the rows are listed in.
  model::PlanInput jan = month_plan(2025, 1);
  jan.adjacentAssignments = {pattern_shift(1, "2024-12-31", 1), pattern_shift(1, "2024-12-30", 1),
                             pattern_shift(1, "2025-02-01", 1)};
  EXPECT_EQ(adjacent_run(jan, 1), (AdjacentRun{2, 1}));

  model::PlanInput dec = month_plan(2025, 12);
  dec.adjacentAssignments = {pattern_shift(1, "2026-01-01", 1), pattern_shift(1, "2026-01-02", 1)};
  EXPECT_EQ(adjacent_run(dec, 1), (AdjacentRun{0, 2}));

  model::PlanInput leap = month_plan(2024, 3);
  leap.adjacentAssignments = {pattern_shift(1, "2024-02-29", 1), pattern_shift(1, "2024-02-28", 1)};
  EXPECT_EQ(adjacent_run(leap, 1).before, 2);
  // In a leap year an unworked 29 February breaks the run, so a shift on the 28th alone counts
  // nothing.
  leap.adjacentAssignments = {pattern_shift(1, "2024-02-28", 1)};
  EXPECT_EQ(adjacent_run(leap, 1).before, 0);
}

}  // namespace
}  // namespace harvo::engine
