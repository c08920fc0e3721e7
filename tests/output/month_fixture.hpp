#pragma once

// Months set up cell by cell for the output tests.

#include <string>
#include <vector>

#include "engine/plan_fixture.hpp"
#include "model/plan_input.hpp"

namespace harvo::output::testing {

using harvo::testing::custom_shift;
using harvo::testing::pattern_shift;
using harvo::testing::rest_row;

// A month open on the weekdays of the mask (bit n = weekday n).
inline model::PlanInput month(int year, unsigned month, unsigned open_mask = 0x7F) {
  model::PlanInput p = harvo::testing::month_plan(year, month);
  for (model::PlanDay& day : p.days) day.open = (open_mask >> day.weekday) & 1;
  return p;
}

inline void add_staff(model::PlanInput& p, model::Id id, std::string name) {
  model::PlanStaff& s = harvo::testing::add_person(p, id);
  s.staff.name = std::move(name);
  s.staff.employment = "part_time";
  s.staff.availableWeekdays = 0;
}

inline void add_pattern(model::PlanInput& p, model::Id id, std::string name, std::int64_t start, std::int64_t end,
                        std::int64_t brk) {
  model::ShiftPattern& pattern = harvo::testing::add_pattern(p, id, start, end, brk);
  pattern.name = std::move(name);
  pattern.sortOrder = static_cast<std::int64_t>(p.patterns.size());
}

// The small fixed month of the golden files: April 2026, closed on Tuesdays, three people, three
// patterns (one of them missing from a row), a custom shift past midnight, a rest row, a row of
// somebody outside the chart, needs from all three sources, and a store name with "&".
struct SmallMonth {
  model::PlanInput plan;
  std::vector<model::Assignment> rows;
  std::string store = "駅前店 & カフェ";
};

inline SmallMonth small_month() {
  SmallMonth m;
  m.plan = month(2026, 4, 0x7F & ~(1u << 2));
  add_staff(m.plan, 11, "山田 花子");
  add_staff(m.plan, 12, "Smith");
  add_staff(m.plan, 13, "長谷川");
  add_pattern(m.plan, 1, "早番", 540, 1020, 60);
  add_pattern(m.plan, 2, "遅番", 780, 1320, 60);
  add_pattern(m.plan, 6, "<中>", 600, 960, 0);
  // 2026-04-01 is a Wednesday.
  m.rows = {
      pattern_shift(11, "2026-04-01", 1), pattern_shift(12, "2026-04-01", 2), custom_shift(13, "2026-04-01", 1500, 1620, 15),
      pattern_shift(11, "2026-04-02", 6), rest_row(12, "2026-04-02"),          pattern_shift(13, "2026-04-02", 99),
      pattern_shift(99, "2026-04-02", 1), pattern_shift(11, "2026-04-07", 1), custom_shift(12, "2026-04-08", std::nullopt, 600),
      pattern_shift(11, "2026-04-30", 2),
  };
  model::DateNeeds empty_day;
  empty_day.date = "2026-04-02";
  m.plan.rules.dateNeeds.push_back(empty_day);
  m.plan.rules.weekdayNeeds.assign(7, std::nullopt);
  m.plan.rules.weekdayNeeds[4] = std::vector<model::TimeNeed>{{540, 720, 2, {}}, {720, 1020, 3, {}}};
  m.plan.needs = {{0, 1, 1, 2}, {0, 1, 2, 1}, {2, 1, 1, 4}};
  return m;
}

}  // namespace harvo::output::testing
