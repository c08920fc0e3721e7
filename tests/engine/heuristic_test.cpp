#include "engine/heuristic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <set>

#include "diagnose/post_generation.hpp"
#include "engine/conflicts.hpp"
#include "engine/heuristic_cost.hpp"
#include "engine/measures.hpp"
#include "engine/plan_fixture.hpp"
#include "engine/timeline.hpp"
#include "model/time_checks.hpp"

namespace harvo::engine {
namespace {

using testing::add_pattern;
using testing::add_person;
using testing::month_plan;

// No clock: the budget is never reached, so only the stall limit ends the search.
constexpr std::uint64_t kNoClock = std::numeric_limits<std::uint64_t>::max();

void need_every_open_day(model::PlanInput& p, model::Id role, model::Id pattern, std::int64_t count) {
  for (const model::PlanDay& d : p.days) {
    if (d.open) p.needs.push_back({d.index, role, pattern, count});
  }
}

std::vector<model::Assignment> as_rows(const model::PlanInput& p, const std::vector<Placement>& placed) {
  std::vector<model::Assignment> rows;
  for (const Placement& r : placed) rows.push_back(candidate_shift(p, r));
  return rows;
}

TEST(Heuristic, FillsASmallMonthCompletelyAndTheSameWayEveryTime) {
  model::PlanInput p = month_plan(2026, 4);  // 30 days
  add_pattern(p, 1, 540, 1020, 60);
  for (model::Id id : {11, 12, 13, 14}) add_person(p, id, {7});
  need_every_open_day(p, 7, 1, 2);  // 60 slots over 4 people: 15 days each, runs of 6 allowed
  const PlanResult a = run_heuristic(p, {}, kNoClock, 3000, 20260901);
  const PlanResult b = run_heuristic(p, {}, kNoClock, 3000, 20260901);
  ASSERT_EQ(a.rows.size(), 60u);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_GE(a.iterations, 3000u);
  // Rows come in slot order: two per day, day by day, and never one person twice a day.
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    EXPECT_EQ(a.rows[i].day, i / 2);
    EXPECT_EQ(a.rows[i].roleId, 7);
    EXPECT_EQ(a.rows[i].patternId, 1);
    if (i % 2 == 1) { EXPECT_NE(a.rows[i].staffId, a.rows[i - 1].staffId); }
  }
  // Nobody runs past six days in a row, and the work is spread evenly.
  const auto after = diagnose::post_diagnose(p, as_rows(p, a.rows));
  for (const model::Finding& f : after) EXPECT_NE(f.kind, "long_run") << *f.staffId;
  std::map<model::Id, int> days;
  for (const Placement& r : a.rows) ++days[r.staffId];
  for (const auto& [id, n] : days) EXPECT_NEAR(n, 15, 1) << id;
}

TEST(Heuristic, PlacementsNeverBreakHardRules) {
  model::PlanInput p = month_plan(2026, 6);
  add_pattern(p, 1, 540, 1020);
  add_pattern(p, 2, 1020, 1380);
  p.rules.patternRules.push_back({2, std::nullopt, "next_day"});  // a late shift rests the next day
  for (model::Id id = 1; id <= 7; ++id) add_person(p, id, {5});
  // Closed Sundays.
  for (model::PlanDay& d : p.days) {
    if (d.weekday == 0) {
      d.open = false;
      for (model::PlanStaff& s : p.staff) s.availableDays[d.index] = false;
    }
  }
  // Person 1 never on Mondays; person 2 has must-rest wishes on the 3rd and 4th; person 3 only
  // from 10:00; persons 4 and 5 never on the same day; person 6 only mornings on the 10th.
  for (model::PlanDay& d : p.days) {
    if (d.weekday == 1) p.staff[0].availableDays[d.index] = false;
  }
  for (const char* date : {"2026-06-03", "2026-06-04"}) {
    p.allWishes.push_back({2, date, "must_rest", std::nullopt, std::nullopt});
    p.staff[1].availableDays[static_cast<std::size_t>(date[9] - '1')] = false;
  }
  p.staff[2].staff.availableFrom = 600;
  p.rules.pairs.push_back({4, 5, true});
  p.staff[5].timeWishes[9] = std::array<std::int64_t, 2>{480, 1020};
  need_every_open_day(p, 5, 1, 2);
  need_every_open_day(p, 5, 2, 1);

  for (std::uint64_t seed : {1u, 2u, 20260901u}) {
    const PlanResult r = run_heuristic(p, {}, kNoClock, 2000, seed);
    ASSERT_FALSE(r.rows.empty());
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      const Placement& x = r.rows[i];
      std::vector<Placement> others = r.rows;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_TRUE(can_place_shift(p, x, others)) << "seed " << seed << " row " << i;
      EXPECT_TRUE(p.days[x.day].open);
      if (x.staffId == 1) { EXPECT_NE(p.days[x.day].weekday, 1u); }
      if (x.staffId == 2) { EXPECT_TRUE(x.day != 2 && x.day != 3); }
      if (x.staffId == 3) { EXPECT_EQ(x.patternId, 2); }
      if (x.staffId == 6 && x.day == 9) { EXPECT_EQ(x.patternId, 1); }
    }
    const auto findings = diagnose::post_diagnose(p, as_rows(p, r.rows));
    for (const model::Finding& f : findings) EXPECT_NE(f.severity, "blocking") << f.kind;
  }
}

TEST(Heuristic, SlotsNobodyCanTakeStayFreeAndHintsOnlyBias) {
  model::PlanInput p = month_plan(2026, 2);
  add_pattern(p, 1, 540, 1020);
  add_pattern(p, 2, 600, 900);
  add_person(p, 1, {1});
  add_person(p, 2, {1});
  add_person(p, 3, {1});
  p.needs.push_back({0, 1, 1, 3});  // three people on the 1st: three different ones
  p.needs.push_back({1, 9, 1, 1});  // a role nobody holds
  p.needs.push_back({2, 1, 77, 1}); // a pattern that does not exist
  p.needs.push_back({3, 1, 2, 1});
  // Hints: person 3 on the 4th with pattern 2; unknown people and days outside the month are skipped.
  const std::vector<Placement> hints = {{3, 3, 2, 0}, {99, 3, 2, 0}, {1, 40, 1, 0}};
  const PlanResult r = run_heuristic(p, hints, kNoClock, 500, 7);
  std::set<model::Id> first_day;
  for (const Placement& x : r.rows) {
    EXPECT_NE(x.day, 1u);
    EXPECT_NE(x.day, 2u);
    if (x.day == 0) first_day.insert(x.staffId);
    if (x.day == 3) { EXPECT_EQ(x.staffId, 3); }
  }
  EXPECT_EQ(first_day.size(), 3u);
  EXPECT_EQ(r.rows.size(), 4u);

  // Nothing to plan: no rows, no search.
  model::PlanInput empty = month_plan(2026, 2);
  add_person(empty, 1, {1});
  const PlanResult none = run_heuristic(empty, {}, kNoClock, 500, 7);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.iterations, 0u);
}

TEST(Heuristic, AnyTimeNeedInTheMonthHandsItToTheTimeOfDayPlanner) {
  model::PlanInput p = month_plan(2026, 5);
  add_pattern(p, 1, 540, 1020);
  add_person(p, 1, {1});
  add_person(p, 2, {1});
  need_every_open_day(p, 1, 1, 1);
  const PlanResult legacy = run_heuristic(p, {}, kNoClock, 200, 3);
  // A date entry with no needs at all, even on a day outside the open ones, switches the mode.
  model::PlanInput timed = p;
  timed.rules.dateNeeds.push_back({"2026-05-31", std::nullopt, std::nullopt, {}});
  const PlanResult via_heuristic = run_heuristic(timed, {}, kNoClock, 200, 3);
  const PlanResult direct = run_timeline(timed, {}, kNoClock, 3);
  EXPECT_EQ(via_heuristic.rows, direct.rows);
  EXPECT_EQ(via_heuristic.iterations, direct.iterations);
  EXPECT_NE(via_heuristic.iterations, legacy.iterations);
  // An empty weekday list counts as well.
  model::PlanInput weekday = p;
  weekday.rules.weekdayNeeds.assign(7, std::nullopt);
  weekday.rules.weekdayNeeds[3] = std::vector<model::TimeNeed>{};
  EXPECT_TRUE(month_has_time_needs(weekday));
  EXPECT_FALSE(month_has_time_needs(p));
}

// A headcount beyond what any save allows (a store written by another program) is planned and
// diagnosed as the most a save allows: at once, not with a seat for each person asked for.
TEST(Heuristic, AHeadcountBeyondTheSavesIsPlannedAsTheMost) {
  constexpr std::int64_t kHuge = 1'000'000'000'000;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  const auto cells = [](model::PlanInput& p, std::int64_t count) { need_every_open_day(p, 7, 1, count); };
  const auto time_needs = [](model::PlanInput& p, std::int64_t count) {
    p.rules.weekdayNeeds.assign(7, std::vector<model::TimeNeed>{{540, 1020, count, {{7, count}}}});
  };
  struct Case {
    const char* name;
    void (*ask)(model::PlanInput&, std::int64_t);
    std::int64_t beyond;
    std::int64_t most;
  };
  const Case cases[] = {
      {"need cells of 10^12", cells, kHuge, model::kMostNeedCount},
      {"need cells of the largest count", cells, kLargest, model::kMostNeedCount},
      {"time needs of 10^12", time_needs, kHuge, model::kMaxHeadcount},
      {"time needs of the largest count", time_needs, kLargest, model::kMaxHeadcount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::PlanInput base = month_plan(2026, 4);
    add_pattern(base, 1, 540, 1020, 60);
    for (model::Id id : {11, 12, 13}) add_person(base, id, {7});
    model::PlanInput beyond = base;
    c.ask(beyond, c.beyond);
    model::PlanInput most = base;
    c.ask(most, c.most);

    const auto started = std::chrono::steady_clock::now();
    const PlanResult got = run_heuristic(beyond, {}, kNoClock, 2000, 5);
    const auto found = diagnose::post_diagnose(beyond, as_rows(beyond, got.rows));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    const PlanResult want = run_heuristic(most, {}, kNoClock, 2000, 5);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.cost, want.cost);
    EXPECT_TRUE(found == diagnose::post_diagnose(most, as_rows(most, want.rows)));
  }
}

// A save takes any pattern end after its start: a month of shifts that never end is planned at once
// for people whose weekly hours cover every day (each candidate was judged day by day for years).
TEST(Heuristic, APatternOfManyDaysIsPlannedAtOnce) {
  model::PlanInput p = month_plan(2026, 4);
  add_pattern(p, 1, 0, 1'000'000'000'000);
  for (model::Id id : {11, 12, 13}) {
    add_person(p, id, {7}).staff.weeklyHours = model::WeekOfRanges(7, std::vector<model::TimeRange>{{0, 1440}});
  }
  need_every_open_day(p, 7, 1, 1);
  const auto started = std::chrono::steady_clock::now();
  const PlanResult r = run_heuristic(p, {}, kNoClock, 2000, 5);
  EXPECT_FALSE(r.rows.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// A state made by hand: slots of the given days (role 1, pattern 1), held as listed.
struct HandState {
  model::PlanInput plan;
  HeuristicState st;

  HandState(std::uint32_t month, std::size_t staff, const std::vector<std::uint32_t>& slot_days) {
    plan = month_plan(2026, month);
    add_pattern(plan, 1, 540, 1020, 60);  // 7 paid hours
    for (std::size_t k = 0; k < staff; ++k) add_person(plan, static_cast<model::Id>(k + 1), {1});
    for (std::uint32_t d : slot_days) st.slots.push_back({d, 1, 1});
    st.pattern_hours = {7.0};
    st.slot_staff.assign(st.slots.size(), kNone);
    st.staff_days.assign(staff, std::vector<std::int32_t>(plan.days.size(), kNone));
    st.hint_days.assign(staff, std::vector<std::optional<model::Id>>(plan.days.size()));
    st.adjacent.assign(staff, {0, 0});
    st.target_days = 1;
  }
  void hold(std::size_t slot, std::size_t k) { assign_slot(st, slot, k); }
  std::int64_t cost() const { return heuristic_cost(plan, st); }
};

TEST(HeuristicCost, TermsAsTheManagerWeighsThem) {
  {  // Three free slots and nothing else: 30,000.
    HandState h(4, 1, {0, 1, 2});
    EXPECT_EQ(h.cost(), 30000);
  }
  {  // Runs over the maximum 5: a run of 7 (2 from last month + 5) costs 1,800, one of 6 costs 600.
    for (auto [before, expect] : {std::pair{2, 1800}, std::pair{1, 600}}) {
      HandState h(4, 1, {0, 1, 2, 3, 4});
      h.plan.staff[0].staff.maxConsecutive = 5;
      h.st.adjacent[0] = {before, 0};
      for (std::size_t s = 0; s < 5; ++s) h.hold(s, 0);
      // 40 for never two days off in a row is not due (the month has long free stretches).
      EXPECT_EQ(h.cost(), expect) << before;
    }
  }
  {  // Desired 0 days is compared with 1: three days worked cost 50.
    HandState h(4, 1, {0, 2, 4});
    h.plan.staff[0].staff.desiredDays = 0;
    for (std::size_t s = 0; s < 3; ++s) h.hold(s, 0);
    EXPECT_EQ(h.cost(), 50);
  }
  {  // 100 hours wished, 92.5 worked: 15.
    HandState h(4, 1, {0, 2, 4, 6, 8});
    h.plan.staff[0].staff.desiredHours = 100;
    h.st.pattern_hours = {18.5};
    for (std::size_t s = 0; s < 5; ++s) h.hold(s, 0);
    EXPECT_EQ(h.cost(), 15);
  }
  {  // Every day worked: 40 for no two days off; nothing worked: only fixed days cost (120 each).
    HandState h(2, 2, {});
    for (std::uint32_t d = 0; d < 28; ++d) h.st.slots.push_back({d, 1, 1});
    h.st.slot_staff.assign(28, kNone);
    h.plan.staff[0].staff.maxConsecutive = 40;
    h.plan.staff[1].fixedDays[3] = true;
    h.plan.staff[1].fixedDays[4] = true;
    for (std::size_t s = 0; s < 28; ++s) h.hold(s, 0);
    // Person 1 works 28 days against a target of 1: spread terms are zero (one worker).
    EXPECT_EQ(h.cost(), 40 + 240);
  }
  {  // Weekend spread: 4 and 2 weekend days, mean 3: 12 + 12. A worker never free at weekends is
     // left out of that mean (but counts in the target spread).
    HandState h(3, 3, {});  // March 2026 starts on a Sunday
    std::vector<std::uint32_t> weekend;
    for (const model::PlanDay& d : h.plan.days) {
      if (d.weekday == 0 || d.weekday == 6) weekend.push_back(d.index);
    }
    for (int i = 0; i < 6; ++i) h.st.slots.push_back({weekend[static_cast<std::size_t>(i)], 1, 1});
    h.st.slots.push_back({2, 1, 1});
    h.st.slot_staff.assign(h.st.slots.size(), kNone);
    for (std::uint32_t d : weekend) h.plan.staff[2].availableDays[d] = false;
    for (std::size_t s = 0; s < 4; ++s) h.hold(s, 0);
    h.hold(4, 1);
    h.hold(5, 1);
    h.hold(6, 2);
    // Targets 1: deviations 3, 1, 0, mean 4/3: 12 × (25/9 + 1/9 + 16/9) = 56 after truncation per person.
    const std::int64_t target_spread = static_cast<std::int64_t>(12.0 * ((3 - 4.0 / 3) * (3 - 4.0 / 3))) +
                                       static_cast<std::int64_t>(12.0 * ((1 - 4.0 / 3) * (1 - 4.0 / 3))) +
                                       static_cast<std::int64_t>(12.0 * ((0 - 4.0 / 3) * (0 - 4.0 / 3)));
    EXPECT_EQ(h.cost(), 24 + target_spread);
  }
  {  // Coverage minimum 2 on busy days, one qualifying person at work on a busy open day: 3,000;
     // the same on a closed day: nothing.
    HandState h(4, 2, {0, 1});
    h.plan.days[0].kind = "busy";
    h.plan.days[1].kind = "busy";
    h.plan.days[1].open = false;
    h.plan.coverage.push_back({1, "g", 1, {1}, 0, 2, 0});
    h.hold(0, 0);
    h.hold(1, 1);
    EXPECT_EQ(h.cost(), 3000);
  }
  {  // Hints: kept 0, another pattern 30, not worked 45.
    HandState h(4, 1, {0});
    h.st.hint_days[0][0] = 1;
    EXPECT_EQ(h.cost(), 10000 + 45);
    h.hold(0, 0);
    EXPECT_EQ(h.cost(), 0);
    h.st.hint_days[0][0] = 2;
    EXPECT_EQ(h.cost(), 30);
  }
}

// The search keeps the month's cost by parts; after any sequence of changes it must equal the cost
// computed from scratch.
TEST(HeuristicCost, TrackedCostEqualsCostFromScratch) {
  model::PlanInput p = month_plan(2026, 3);
  add_pattern(p, 1, 540, 1020, 60);
  add_pattern(p, 2, 720, 1260, 30);
  for (model::Id id = 1; id <= 6; ++id) {
    auto& s = add_person(p, id, {id % 2 == 0 ? 1 : 2});
    if (id % 3 == 0) s.staff.desiredDays = 12;
    if (id % 2 == 1) s.staff.desiredHours = 80;
    if (id == 4) s.staff.maxConsecutive = 3;
    s.preferRestDays[5] = true;
    s.fixedDays[static_cast<std::size_t>(id)] = true;
  }
  p.coverage.push_back({1, "g", 1, {2}, 1, 2, 1});
  p.days[7].kind = "busy";
  HeuristicState st;
  for (std::uint32_t d = 0; d < 31; ++d) {
    st.slots.push_back({d, 1, 1});
    st.slots.push_back({d, 2, 2});
  }
  st.pattern_hours = {7.0, 8.5};
  st.slot_staff.assign(st.slots.size(), kNone);
  st.staff_days.assign(6, std::vector<std::int32_t>(31, kNone));
  st.hint_days.assign(6, std::vector<std::optional<model::Id>>(31));
  st.hint_days[2][4] = 2;
  st.adjacent.assign(6, {0, 0});
  st.adjacent[1] = {3, 2};
  st.target_days = 11;
  CostTracker tracker(p, st);
  std::uint64_t rng = 99;
  std::int64_t free_slots = static_cast<std::int64_t>(st.slots.size());
  for (int step = 0; step < 3000; ++step) {
    const std::size_t s = next_random(rng) % st.slots.size();
    const std::size_t k = next_random(rng) % 6;
    const std::uint32_t d = st.slots[s].day;
    tracker.begin_trial();
    std::vector<std::size_t> people;
    if (st.slot_staff[s] != kNone) {
      people.push_back(static_cast<std::size_t>(st.slot_staff[s]));
      unassign_slot(st, s);
      ++free_slots;
    } else if (st.staff_days[k][d] == kNone) {
      assign_slot(st, s, k);
      people.push_back(k);
      --free_slots;
    }
    for (std::size_t who : people) tracker.person_changed(who);
    tracker.day_changed(d);
    ASSERT_EQ(tracker.total(free_slots), heuristic_cost(p, st)) << step;
  }
}

}  // namespace
}  // namespace harvo::engine
