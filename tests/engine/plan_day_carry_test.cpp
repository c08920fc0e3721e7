#include <gtest/gtest.h>

#include "engine/carry_over.hpp"
#include "engine/plan_day.hpp"
#include "engine/plan_fixture.hpp"

namespace harvo::engine {
namespace {

using testing::add_pattern;
using testing::custom_shift;
using testing::month_plan;
using testing::pattern_shift;
using testing::rest_row;

TEST(DayNeedPeak, DateThenWeekdayThenLegacyCells) {
  model::PlanInput p = month_plan(2025, 4);  // day 9 is Thursday 2025-04-10
  p.needs = {{9, 1, 1, 2}, {9, 2, 1, 3}, {10, 1, 1, 4}};
  EXPECT_EQ(model::day_need_peak(p, 9), 5);
  p.rules.weekdayNeeds = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::vector<model::TimeNeed>{}};
  EXPECT_EQ(model::day_need_peak(p, 9), 0);  // an empty weekday list hides the cells
  p.rules.weekdayNeeds[4] = std::nullopt;
  EXPECT_EQ(model::day_need_peak(p, 9), 5);  // fewer than seven entries and a null one fall back
  p.rules.weekdayNeeds[4] = std::vector<model::TimeNeed>{{540, 600, 2, {}}, {600, 700, 5, {}}, {700, 800, 3, {}}};
  EXPECT_EQ(model::day_need_peak(p, 9), 5);
  p.rules.dateNeeds = {{"2025-04-10", std::nullopt, std::nullopt, {}}};
  EXPECT_EQ(model::day_need_peak(p, 9), 0);
  p.rules.dateNeeds[0].needs = {{540, 600, 4, {}}};
  EXPECT_EQ(model::day_need_peak(p, 9), 4);
  p.days[9].open = false;
  EXPECT_EQ(model::day_need_peak(p, 9), 0);
}

TEST(AdjacentMonths, ShiftsWorkDatesAndFit) {
  model::PlanInput p = month_plan(2025, 4);
  add_pattern(p, 1, 1320, 1740);
  add_pattern(p, 2, 300, 600);
  p.adjacentAssignments = {rest_row(1, "2025-03-31"),          pattern_shift(1, "2025-03-31", 1),
                           custom_shift(2, "2025-03-31", 1320, 1500), pattern_shift(1, "2025-05-01", 2),
                           pattern_shift(1, "2025-03-30", 1),   pattern_shift(1, "2025-03-31", 2)};
  auto prev = adjacent_month_shift(p, 1, true);
  ASSERT_TRUE(prev);
  EXPECT_EQ(prev->patternId, 1);  // the rest row before it is skipped; the first working one wins
  EXPECT_EQ(adjacent_month_shift(p, 1, false)->patternId, 2);
  EXPECT_FALSE(adjacent_month_shift(p, 3, true));

  // The previous night ends at 5:00 on the 1st.
  EXPECT_FALSE(fits_adjacent_months(p, 1, 0, 240, 600));
  EXPECT_TRUE(fits_adjacent_months(p, 1, 0, 300, 600));
  EXPECT_TRUE(fits_adjacent_months(p, 1, 1, 0, 600));
  // The next month's first shift starts at 5:00: a shift on the 30th may end by 29:00.
  EXPECT_FALSE(fits_adjacent_months(p, 1, 29, 1320, 1800));
  EXPECT_TRUE(fits_adjacent_months(p, 1, 29, 1320, 1740));
  p.adjacentAssignments[3].patternId = std::nullopt;  // a pattern row without its pattern: no window
  EXPECT_TRUE(fits_adjacent_months(p, 1, 29, 1320, 1800));
  p.adjacentAssignments[2].toMin = std::nullopt;  // custom without its end: never refuses
  EXPECT_TRUE(fits_adjacent_months(p, 2, 0, 0, 60));

  EXPECT_EQ(adjacent_work_dates(p, 1), (std::set<std::string>{"2025-03-30", "2025-03-31", "2025-05-01"}));
  EXPECT_TRUE(adjacent_work_dates(p, 5).empty());
}

TEST(CarryDraft, MapsDaysByWeekdayOccurrence) {
  // March 2026 starts on a Sunday; February 2026 has 28 days, four of each weekday.
  auto map = carry_day_mapping(2026, 3, 2026, 2);
  ASSERT_EQ(map.size(), 31u);
  EXPECT_EQ(map[0], (std::pair<std::string, std::string>{"2026-03-01", "2026-02-01"}));
  EXPECT_EQ(map[28].second, "2026-02-01");  // fifth Sunday wraps to the first
  EXPECT_EQ(map[29].second, "2026-02-02");
  EXPECT_EQ(map[30].second, "2026-02-03");
  // January 2025 has five Fridays (3, 10, 17, 24, 31); February 2025 has four: the fifth is unused.
  auto feb = carry_day_mapping(2025, 2, 2025, 1);
  for (const auto& [to, from] : feb) EXPECT_NE(from, "2025-01-31");
  EXPECT_EQ(feb[6].second, "2025-01-03");  // Friday 7 February from the first Friday

  std::vector<model::Assignment> last = {
      pattern_shift(2, "2024-12-02", 1), pattern_shift(1, "2024-12-02", 1), custom_shift(3, "2024-12-02", 540, 600),
      rest_row(4, "2024-12-02"), pattern_shift(5, "2024-12-04", 2), pattern_shift(6, "2024-12-31", 2)};
  last[1].fromMin = 5;  // carried untouched
  auto draft = carry_draft(2025, 1, 2024, 12, last);
  // Mondays: 6 January from 2 December only. Wednesdays: December has four, so 1 and 29 January
  // (the first and the fifth) both come from 4 December. 31 December, the fifth Tuesday, feeds
  // nothing.
  ASSERT_EQ(draft.size(), 4u);
  EXPECT_EQ(draft[0].date, "2025-01-01");
  EXPECT_EQ(draft[0].staffId, 5);
  EXPECT_EQ(draft[1].date, "2025-01-06");
  EXPECT_EQ(draft[1].staffId, 2);
  EXPECT_EQ(draft[2].staffId, 1);
  EXPECT_EQ(draft[2].fromMin, 5);
  EXPECT_EQ(draft[3].date, "2025-01-29");
  EXPECT_EQ(draft[3].patternId, 2);
  EXPECT_TRUE(carry_draft(2025, 1, 2024, 12, {}).empty());
}

}  // namespace
}  // namespace harvo::engine
