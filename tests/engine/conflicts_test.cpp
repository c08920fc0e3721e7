/*
 * Tests the conflict rules: pair_conflict between two assignments, staff_available_at for one
 * person over a span of minutes on a day, can_place_shift for a candidate placement against placed
 * ones, and collect_blocking_conflicts over a month's rows. ConflictChecker is built once from a
 * PlanInput and must give the same answers as the plain functions, which every placement test
 * checks side by side. Times are minutes from the start of a shift's day, and values past 1440 run
 * into the following days. The last test compares checker and plain functions over thousands of
 * random tries on random months.
 */
#include "engine/conflicts.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "engine/measures.hpp"
#include "engine/plan_fixture.hpp"

namespace harvo::engine {
namespace {

using model::Assignment;
using model::Placement;
using testing::add_pattern;
using testing::add_person;
using testing::custom_shift;
using testing::month_plan;
using testing::pattern_shift;

// Turns no conflict into the word none so cases compare as strings.
std::string code(std::optional<std::string_view> c) { return c ? std::string(*c) : "none"; }

TEST(PairConflict, SamePersonOverlapsAndRestAfterRules) {
  model::PlanInput p = month_plan(2025, 4);
  add_pattern(p, 1, 540, 1020);   // day shift, rest next day
  add_pattern(p, 2, 1320, 1740);  // night shift, rest after its end
  add_pattern(p, 3, 1320, 1440);  // late shift ending at midnight, rest after its end
  add_pattern(p, 4, 0, 300);
  // A second rule for pattern 1 saying none follows the next_day one; the cases below still see
  // next_day, so the earlier entry is the one used.
  p.rules.patternRules = {{1, std::nullopt, "next_day"}, {2, std::nullopt, "after_end"},
                          {3, std::nullopt, "after_end"}, {1, std::nullopt, "none"}};
  struct Case {
    Assignment a, b;
    const char* want;
  };
  // Touching shifts, one ending at 1020 and the next starting at 1020, do not overlap. The night
  // pattern ends at 5:00 on the 11th, and its rest holds the 12th but frees the 13th; pattern 3
  // ends exactly at midnight, so its rest holds only the 11th.
  const Case cases[] = {
      {custom_shift(1, "2025-04-10", 540, 1020), custom_shift(1, "2025-04-10", 1000, 1320), "overlapping_shift"},
      {custom_shift(1, "2025-04-10", 540, 1020), custom_shift(1, "2025-04-10", 1020, 1320), "none"},
      {pattern_shift(1, "2025-04-10", 1), custom_shift(1, "2025-04-11", 1380, 1400), "rest_after_shift"},
      {custom_shift(1, "2025-04-12", 0, 60), pattern_shift(1, "2025-04-10", 1), "none"},
      {pattern_shift(1, "2025-04-10", 2), custom_shift(1, "2025-04-12", 1400, 1430), "rest_after_shift"},
      {pattern_shift(1, "2025-04-10", 2), custom_shift(1, "2025-04-13", 0, 60), "none"},
      {pattern_shift(1, "2025-04-10", 3), custom_shift(1, "2025-04-11", 1400, 1430), "rest_after_shift"},
      {pattern_shift(1, "2025-04-10", 3), custom_shift(1, "2025-04-12", 0, 60), "none"},
      // Only the earlier shift's rule counts.
      {custom_shift(1, "2025-04-10", 540, 600), pattern_shift(1, "2025-04-11", 1), "none"},
      // A night shift ending at 5:00 and an early shift at 4:00 the next day overlap.
      {pattern_shift(1, "2025-04-10", 2), pattern_shift(1, "2025-04-11", 4), "overlapping_shift"},
      // No window, no conflict.
      {custom_shift(1, "2025-04-10", 540, 1020), testing::rest_row(1, "2025-04-10"), "none"},
      {pattern_shift(1, "2025-04-10", 99), custom_shift(1, "2025-04-10", 540, 1020), "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code(pair_conflict(p, c.a, c.b)), c.want) << c.a.date << " " << c.b.date;
    // Each case is checked both ways round, so the answer must not depend on argument order.
    EXPECT_EQ(code(pair_conflict(p, c.b, c.a)), c.want) << "reversed " << c.a.date << " " << c.b.date;
  }
}

TEST(PairConflict, StaffPairsUseTheirFirstEntry) {
  model::PlanInput p = month_plan(2025, 4);
  // Persons 1 and 2 appear twice; the first entry, with its flag set, decides, and a set flag
  // makes any two shifts on the same date conflict.
  p.rules.pairs = {{1, 2, true}, {3, 2, false}, {2, 1, false}};
  Assignment early = custom_shift(1, "2025-04-10", 540, 600);
  Assignment late = custom_shift(2, "2025-04-10", 900, 1000);
  EXPECT_EQ(code(pair_conflict(p, early, late)), "staff_pair_conflict");  // same day is enough
  late.staffId = 3;
  early.staffId = 2;
  // Persons 2 and 3 match the entry written as 3, 2, so order inside an entry does not matter;
  // with the flag clear, shifts at 9:00 and 15:00 do not conflict.
  EXPECT_EQ(code(pair_conflict(p, early, late)), "none");
  Assignment night = custom_shift(3, "2025-04-10", 1320, 1740);
  Assignment morning = custom_shift(2, "2025-04-11", 240, 600);
  // The night shift runs to 5:00 on the 11th, past the morning shift's 4:00 start, so an overlap
  // in time conflicts even across dates.
  EXPECT_EQ(code(pair_conflict(p, night, morning)), "staff_pair_conflict");
  morning.staffId = 4;
  // Person 4 has no pair entry.
  EXPECT_EQ(code(pair_conflict(p, night, morning)), "none");
}

TEST(StaffAvailableAt, HoursWindowsAndWishes) {
  model::PlanInput p = month_plan(2025, 4);  // day 9 = Thursday 2025-04-10
  model::PlanStaff& s = add_person(p, 1);
  s.staff.availableFrom = 600;
  EXPECT_FALSE(staff_available_at(p, s, 9, 540, 900, false));
  EXPECT_TRUE(staff_available_at(p, s, 9, 600, 900, false));
  s.staff.availableFrom.reset();

  // Index 4 is Thursday; the two ranges overlap and together cover 540 to 1080, so they act as one
  // window.
  s.staff.weeklyHours = model::WeekOfRanges(7);
  (*s.staff.weeklyHours)[4] = std::vector<model::TimeRange>{{700, 1080}, {540, 720}};
  EXPECT_TRUE(staff_available_at(p, s, 9, 600, 1000, false));
  (*s.staff.weeklyHours)[4] = std::vector<model::TimeRange>{{720, 1080}, {540, 700}};
  EXPECT_FALSE(staff_available_at(p, s, 9, 600, 1000, false));  // the gap 700..720
  // A night window reaches Friday, which has no hours of its own: the simple weekday test.
  (*s.staff.weeklyHours)[4] = std::vector<model::TimeRange>{{1200, 1440}};
  // Every weekday bit except Friday's, bit 5 when Sunday is bit 0; the shift's last 60 minutes
  // fall on Friday.
  s.staff.availableWeekdays = 127 & ~(1 << 5);
  EXPECT_FALSE(staff_available_at(p, s, 9, 1320, 1500, false));
  s.staff.availableWeekdays = 127;
  // An end of 120 covers Friday's first 60 minutes; 50 does not.
  s.staff.availableTo = 120;
  EXPECT_TRUE(staff_available_at(p, s, 9, 1320, 1500, false));
  s.staff.availableTo = 50;
  EXPECT_FALSE(staff_available_at(p, s, 9, 1320, 1500, false));
  s.staff.availableTo = 1600;  // above 1440: counted from Thursday's midnight
  EXPECT_TRUE(staff_available_at(p, s, 9, 1320, 1500, false));
  s.staff.weeklyHours.reset();
  s.staff.availableTo.reset();

  // A must-rest wish on Friday blocks a shift running past midnight into it, but not one ending
  // exactly at midnight.
  p.allWishes = {{1, "2025-04-11", "must_rest", {}, {}}};
  EXPECT_FALSE(staff_available_at(p, s, 9, 1320, 1740, false));
  EXPECT_TRUE(staff_available_at(p, s, 9, 1320, 1440, false));
  EXPECT_FALSE(staff_available_at(p, s, 9, 1320, 1740, true));  // only the day's own wish is ignored
  // Person 2's time wish does not touch person 1, and the true flag lets a shift stand over the
  // day's own must-rest wish.
  p.allWishes = {{1, "2025-04-10", "must_rest", {}, {}}, {2, "2025-04-10", "time", 0, 10}};
  EXPECT_FALSE(staff_available_at(p, s, 9, 540, 600, false));
  EXPECT_TRUE(staff_available_at(p, s, 9, 540, 600, true));
  // With a time wish of 600 to 900 the span must lie inside it, and the prefer-rest wish on the
  // same day does not block.
  p.allWishes = {{1, "2025-04-10", "time", 600, 900}, {1, "2025-04-10", "prefer_rest", {}, {}}};
  EXPECT_FALSE(staff_available_at(p, s, 9, 540, 800, false));
  EXPECT_TRUE(staff_available_at(p, s, 9, 600, 900, false));
  EXPECT_FALSE(staff_available_at(p, s, 9, 600, 960, false));
}

// A pattern may end any number of days after it starts (a save allows any end after the start):
// availability over such a span is judged at once, with the same answer as day by day.
TEST(StaffAvailableAt, AShiftOfManyDaysIsJudgedAtOnce) {
  static constexpr std::int64_t kFar = 1'000'000'000'000;  // almost two million years of minutes
  model::PlanInput p = month_plan(2025, 4);          // day 9 = Thursday 2025-04-10
  // One pattern from Thursday 0:00 lasting kFar minutes, about 694 million days, so the span
  // covers every weekday many times over.
  add_pattern(p, 1, 0, kFar);
  add_person(p, 1);
  model::Staff& s = p.staff[0].staff;
  const std::vector<model::TimeRange> whole_day{{0, 1440}};
  struct Case {
    const char* name;
    std::function<void(model::Staff&)> hours;
    bool available;
  };
  const Case cases[] = {
      {"every day", [&](model::Staff& st) { st.weeklyHours = model::WeekOfRanges(7, whole_day); }, true},
      {"Wednesdays until noon",
       [&](model::Staff& st) {
         st.weeklyHours = model::WeekOfRanges(7, whole_day);
         (*st.weeklyHours)[3] = std::vector<model::TimeRange>{{0, 720}};
       },
       false},
      // Only Thursdays have hours of their own; the other days follow the common ones.
      {"common hours", [](model::Staff&) {}, true},
      {"no Tuesdays", [](model::Staff& st) { st.availableWeekdays = 127 & ~(1 << 2); }, false},
      {"common hours to the very end", [](model::Staff& st) { st.availableTo = kFar; }, true},
      // Common hours past midnight count from the day the shift starts: only the last days pass them.
      {"common hours ending a little before", [](model::Staff& st) { st.availableTo = kFar - 100'000; }, false},
  };
  const auto started = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from hours set only for Thursday, every weekday allowed and no common end
    // time.
    s.weeklyHours = model::WeekOfRanges(7);
    (*s.weeklyHours)[4] = whole_day;
    s.availableWeekdays = 127;
    s.availableTo.reset();
    c.hours(s);
    // Placement {1, 9, 1, 0} is person 1 on day 9 with pattern 1, the same span the first two
    // calls are asked about.
    EXPECT_EQ(staff_available_at(p, p.staff[0], 9, 0, kFar, false), c.available);
    EXPECT_EQ(ConflictChecker(p).available_at(0, 9, 0, kFar, false), c.available);
    EXPECT_EQ(can_place_shift(p, {1, 9, 1, 0}, {}), c.available);
  }
  // With hundreds of millions of days in the span, this bound fails unless the check avoids
  // visiting each day.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST(CanPlaceShift, OneShiftADayAndOnlyNearbyPlacementsCount) {
  model::PlanInput p = month_plan(2025, 4);
  add_pattern(p, 1, 540, 1020);
  add_pattern(p, 2, 1320, 1740);
  add_person(p, 1);
  add_person(p, 2);
  // Only the night pattern has a rule: rest after its end.
  p.rules.patternRules = {{2, std::nullopt, "after_end"}};
  ConflictChecker checker(p);
  struct Case {
    Placement cand;
    std::vector<Placement> placed;
    bool want;
  };
  // Placement fields read as person, day index, pattern id and a fourth value left at 0. The night
  // on day 8 ends at 5:00 on day 9 and its rest holds through day 10, so day 11 is free.
  const Case cases[] = {
      {{1, 9, 1, 0}, {}, true},
      {{1, 9, 1, 0}, {{1, 9, 1, 0}}, false},         // second shift the same day
      {{1, 9, 1, 0}, {{2, 9, 1, 0}}, true},
      {{1, 9, 1, 0}, {{1, 8, 2, 0}}, false},         // night of the 9th blocks the 10th and 11th
      {{1, 10, 1, 0}, {{1, 8, 2, 0}}, false},
      {{1, 11, 1, 0}, {{1, 8, 2, 0}}, true},
      {{3, 9, 1, 0}, {}, false},                     // not in the plan
      {{1, 9, 7, 0}, {}, false},                     // unknown pattern
      {{1, 30, 1, 0}, {}, false},                    // outside the month
  };
  for (const Case& c : cases) {
    EXPECT_EQ(can_place_shift(p, c.cand, c.placed), c.want) << c.cand.day << " " << c.placed.size();
    EXPECT_EQ(checker.can_place(c.cand, c.placed), c.want);
  }
  // A same-day pair three days away is out of reach; two days away it is not.
  p.rules.pairs = {{1, 2, false}};
  p.patterns[0].endMin = 4400;  // 9:00 on day d to 1:20 three days on
  ConflictChecker paired(p);
  // Person 1's shift ends at 1:20 on day 12 (4400 = 3 × 1440 + 80): a 9:00 shift on day 12 starts
  // after it, one on day 11 falls inside it.
  std::vector<Placement> far = {{2, 12, 1, 0}}, near = {{2, 11, 1, 0}};
  EXPECT_TRUE(can_place_shift(p, {1, 9, 1, 0}, far));
  EXPECT_TRUE(paired.can_place({1, 9, 1, 0}, far));
  EXPECT_FALSE(can_place_shift(p, {1, 9, 1, 0}, near));
  EXPECT_FALSE(paired.can_place({1, 9, 1, 0}, near));

  // Unavailable day, time wish, and the neighbouring month's night shift.
  p = month_plan(2025, 4);
  add_pattern(p, 1, 540, 1020);
  add_pattern(p, 2, 240, 600);
  // Day 3 is unavailable, and day 4 has a time wish from 10:00 that a 9:00 start breaks.
  add_person(p, 1).availableDays[3] = false;
  p.staff[0].timeWishes[4] = std::array<std::int64_t, 2>{600, 1200};
  // The 31 March night ends at 5:00 on day 0, overlapping pattern 2's 4:00 start but not pattern
  // 1's 9:00 one.
  p.adjacentAssignments = {custom_shift(1, "2025-03-31", 1320, 1740)};
  ConflictChecker again(p);
  for (auto [cand, want] : {std::pair{Placement{1, 3, 1, 0}, false}, {Placement{1, 4, 1, 0}, false},
                            {Placement{1, 0, 2, 0}, false}, {Placement{1, 0, 1, 0}, true}}) {
    EXPECT_EQ(can_place_shift(p, cand, {}), want) << cand.day << "/" << cand.patternId;
    EXPECT_EQ(again.can_place(cand, {}), want);
  }
}

TEST(CollectBlockingConflicts, ReportsEachPairOnceDatedByTheFirstShift) {
  model::PlanInput p = month_plan(2025, 4);
  add_pattern(p, 1, 540, 1020);
  add_pattern(p, 2, 1320, 1740);
  add_person(p, 1);
  add_person(p, 2);
  p.rules.pairs = {{1, 2, true}};
  std::vector<Assignment> rows;
  for (const char* d : {"2025-04-03", "2025-04-04", "2025-04-05"}) {
    rows.push_back(pattern_shift(1, d, 1));
    rows.push_back(pattern_shift(2, d, 1));
  }
  rows.push_back(testing::rest_row(1, "2025-04-06"));
  // Both people work three days, and the pair entry yields one finding per day with person 1 as
  // staffId and person 2 as other; the rest row adds nothing.
  auto f = collect_blocking_conflicts(p, rows);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].date, "2025-04-03");
  EXPECT_EQ(f[2].date, "2025-04-05");
  EXPECT_EQ(f[0].kind, "staff_pair_conflict");
  EXPECT_EQ(f[0].severity, "blocking");
  EXPECT_EQ(f[0].day, 2u);
  EXPECT_EQ(f[0].staffId, 1);
  EXPECT_EQ(f[0].otherStaffId, 2);

  // An overlap with the day before is not reported here; one on the same day is, with no other id.
  p.rules.pairs.clear();
  rows = {pattern_shift(1, "2025-04-09", 2), custom_shift(1, "2025-04-10", 240, 600),
          custom_shift(1, "2025-04-20", 540, 700), custom_shift(1, "2025-04-20", 600, 800)};
  f = collect_blocking_conflicts(p, rows);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].kind, "overlapping_shift");
  // Day 19 is 20 April; the night-into-morning overlap across the 9th and 10th is left out.
  EXPECT_EQ(f[0].day, 19u);
  EXPECT_FALSE(f[0].otherStaffId);

  // Neighbouring-month shifts are compared but never checked as the first shift.
  p.rules.patternRules = {{2, std::nullopt, "next_day"}};
  // The 31 March night with a next_day rule blocks 1 April, and the 30 April night blocks the 1
  // May row; both findings carry the in-month date.
  p.adjacentAssignments = {pattern_shift(1, "2025-03-31", 2), pattern_shift(1, "2025-05-01", 1)};
  rows = {pattern_shift(1, "2025-04-01", 1), pattern_shift(1, "2025-04-30", 2)};
  f = collect_blocking_conflicts(p, rows);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].date, "2025-04-01");
  EXPECT_EQ(f[0].kind, "rest_after_shift");
  EXPECT_EQ(f[1].date, "2025-04-30");
}

// The indexed checker must answer exactly as the plain functions on a busy month.
TEST(ConflictChecker, AgreesWithThePlainChecksOnRandomMonths) {
  // A fixed seed makes every round the same from run to run.
  std::uint64_t rng = 12345;
  auto draw = [&](std::uint64_t n) { return engine::next_random(rng) % n; };
  for (int round = 0; round < 6; ++round) {
    // Rounds alternate January and March 2025, so neighbouring-month rows sit both before and
    // after the month.
    model::PlanInput p = month_plan(2025, round % 2 ? 1 : 3);
    add_pattern(p, 1, 540, 1020, 60);
    add_pattern(p, 2, 1320, 1740);
    add_pattern(p, 3, 420, 780);
    add_pattern(p, 4, 1020, 1440);
    p.rules.patternRules = {{2, std::nullopt, "after_end"}, {4, std::nullopt, "next_day"}};
    for (std::int64_t s = 1; s <= 10; ++s) {
      model::PlanStaff& st = add_person(p, s);
      // About one day in six is unavailable.
      for (std::size_t d = 0; d < p.days.size(); ++d) st.availableDays[d] = draw(6) != 0;
      if (s % 3 == 0) st.staff.availableFrom = 480;
      if (s % 4 == 0) st.staff.availableTo = 1500;
      if (s % 5 == 0) {
        // Tuesday gets overlapping ranges reaching past midnight, and Saturday an empty list.
        st.staff.weeklyHours = model::WeekOfRanges(7);
        (*st.staff.weeklyHours)[2] = std::vector<model::TimeRange>{{700, 1500}, {400, 800}};
        (*st.staff.weeklyHours)[6] = std::vector<model::TimeRange>{};
      }
      if (s % 7 == 0) st.timeWishes[5] = std::array<std::int64_t, 2>{400, 1100};
    }
    for (int w = 0; w < 25; ++w) {
      const char* kinds[] = {"must_rest", "prefer_rest", "time"};
      std::string date = p.days[draw(p.days.size())].date;
      // Wishes go to random people and dates, each with times 500 to 1000 whatever the kind.
      p.allWishes.push_back({static_cast<std::int64_t>(1 + draw(10)), date, kinds[draw(3)], 500, 1000});
    }
    p.rules.pairs = {{1, 2, true}, {3, 4, false}, {2, 1, false}, {5, 9, true}};
    p.adjacentAssignments = {pattern_shift(1, "2024-12-31", 2), pattern_shift(3, "2025-02-28", 2),
                             custom_shift(4, "2025-02-28", 1300, 1700), pattern_shift(9, "2025-04-01", 3),
                             pattern_shift(5, "2025-02-01", 1), pattern_shift(2, "2025-03-01", 1)};
    ConflictChecker checker(p);
    std::vector<Placement> placed;
    // Draws include person 11 and pattern 5, neither of which exists, so refusals for unknown ids
    // are compared too.
    for (int i = 0; i < 1500; ++i) {
      Placement c{static_cast<std::int64_t>(1 + draw(11)), static_cast<std::uint32_t>(draw(p.days.size())),
                  static_cast<std::int64_t>(1 + draw(5)), 0};
      const bool plain = can_place_shift(p, c, placed);
      ASSERT_EQ(checker.can_place(c, placed), plain) << "round " << round << " try " << i;
      // Only placements the plain check accepts are kept, so both sides always see the same placed
      // list.
      if (plain) placed.push_back(c);
      // staff_position gives no index for person 11, so availability is compared only for added
      // people, over spans starting in the first 1800 minutes and lasting up to 899.
      auto pos = checker.staff_position(c.staffId);
      if (pos) {
        std::int64_t from = static_cast<std::int64_t>(draw(1800)), to = from + static_cast<std::int64_t>(draw(900));
        bool flag = draw(2) == 1;
        ASSERT_EQ(checker.available_at(*pos, c.day, from, to, flag),
                  staff_available_at(p, p.staff[*pos], c.day, from, to, flag));
      }
    }
    // More than 20 accepted placements per round means the comparison also covers crowded months,
    // not only empty ones.
    EXPECT_GT(placed.size(), 20u);
  }
}

}  // namespace
}  // namespace harvo::engine
