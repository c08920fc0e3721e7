/*
 * Tests the two diagnosis passes: diagnose_before_generation on a plan input alone, and
 * post_diagnose on a plan plus its assignment rows. The line and lines helpers flatten each
 * Finding into one string of severity, kind, every set optional field and the date, so a whole
 * report compares as an ordered vector of strings. april and before_month build an April 2026 plan
 * whose Sundays are closed and whose people each trip one check. The tests fix the order of the
 * findings and the thresholds at which capacity, gap and run findings appear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnose/before_generation.hpp"
#include "diagnose/post_generation.hpp"
#include "engine/plan_fixture.hpp"

namespace harvo::diagnose {
namespace {

using testing::add_pattern;
using testing::add_person;
using testing::month_plan;
using testing::pattern_shift;

// A finding in one line: kind, then the numbers and references that are set.
std::string line(const model::Finding& f) {
  std::string s = f.severity + " " + f.kind;
  auto add = [&](const char* key, const auto& v) {
    // Only fields that hold a value are printed, so a zero prints as key=0 while an unset field
    // leaves no trace.
    if (v) s += std::string(" ") + key + "=" + std::to_string(*v);
  };
  add("staff", f.staffId);
  add("day", f.day);
  add("role", f.roleId);
  add("pattern", f.patternId);
  add("group", f.groupId);
  add("count", f.count);
  add("count2", f.count2);
  add("from", f.fromMin);
  add("to", f.toMin);
  add("other", f.otherStaffId);
  // The date, when set, comes last and bare, without a key.
  if (f.date) s += " " + *f.date;
  return s;
}

std::vector<std::string> lines(const std::vector<model::Finding>& fs) {
  std::vector<std::string> out;
  for (const model::Finding& f : fs) out.push_back(line(f));
  return out;
}

// April 2026 starts on a Wednesday; its Sundays (5th, 12th, ...) are closed.
model::PlanInput april() {
  model::PlanInput p = month_plan(2026, 4);
  // Weekday 0 is Sunday here, so only Sundays are closed.
  for (model::PlanDay& d : p.days) d.open = d.weekday != 0;
  return p;
}

void close_for_everyone(model::PlanInput& p) {
  for (model::PlanStaff& s : p.staff) {
    for (const model::PlanDay& d : p.days) {
      // Each person loses every closed day, so no closed day shows up as a candidate in the
      // findings.
      if (!d.open) s.availableDays[d.index] = false;
    }
  }
}

void unavailable(model::PlanStaff& s) { s.availableDays.assign(s.availableDays.size(), false); }

model::PlanInput before_month() {
  model::PlanInput p = april();
  p.roles = {{1, "hall", 1, true}, {2, "kitchen", 2, true}, {3, "manager", 3, true}};
  add_pattern(p, 1, 540, 1020);
  // Persons 10, 11 and 12 are unavailable every day, so they add no candidates and give only their
  // notices.
  unavailable(add_person(p, 10, {1}));
  p.staff.back().staff.startedOn = "2026-05-10";
  unavailable(add_person(p, 11, {1}));
  p.staff.back().staff.availableWeekdays = 0;
  unavailable(add_person(p, 12, {1}));
  // Only person 13 holds role 2, and nobody holds role 3.
  add_person(p, 13, {1, 2}).staff.desiredDays = 10;
  add_person(p, 14, {1}).staff.desiredDays = 5;
  p.staff.back().staff.availableFrom = 600;  // cannot start at 9:00
  close_for_everyone(p);
  // staff[3] is person 13 and day 5 is 6 April, so the kitchen group finds no one that day.
  p.staff[3].availableDays[5] = false;
  // Read as day, role, pattern and wanted count: 3 for role 1 on the 1st, 1 each for roles 2 and 3
  // on the 2nd and 3rd, and 1 for pattern 99 on the 4th, which no finding reports. The wanted
  // counts total 6 against 10 + 5 = 15 wished days, hence capacity_excess count=15 count2=6.
  p.needs = {{0, 1, 1, 3}, {1, 2, 1, 1}, {2, 3, 1, 1}, {3, 1, 99, 1}};
  // Group 7, with its zero numbers, yields no finding below.
  p.coverage = {{5, "managers", 1, {3}, 1, 2, 0}, {6, "kitchen", 2, {2}, 1, 1, 1}, {7, "none", 3, {3}, 0, 0, 0}};
  return p;
}

TEST(DiagnoseBefore, FindsWhatStandsInTheWayInStepOrder) {
  const model::PlanInput p = before_month();
  // On 1 April two people hold role 1 against 3 wanted, and only person 13 can start pattern 1 at
  // 9:00, since person 14's hours begin at 10:00.
  EXPECT_EQ(lines(diagnose_before_generation(p)),
            (std::vector<std::string>{
                "notice not_started_yet staff=10",
                "notice no_weekday staff=11",
                "notice no_day_at_all staff=12",
                "blocking no_candidate_day_role day=0 role=1 count=2 count2=3 2026-04-01",
                "blocking no_candidate_day_role day=2 role=3 count=0 count2=1 2026-04-03",
                "blocking no_candidate_pattern day=0 role=1 pattern=1 count=1 count2=3 2026-04-01",
                "blocking no_candidate_pattern day=2 role=3 pattern=1 count=0 count2=1 2026-04-03",
                "notice capacity_excess count=15 count2=6",
                "blocking no_one_for_role role=3 count2=1",
                "blocking coverage_no_one group=5 count2=2",
                "blocking coverage_no_candidate day=5 group=6 count=0 count2=1 2026-04-06",
            }));
}

TEST(DiagnoseBefore, CapacityAgainstWishedDaysAndTimeBasedMonths) {
  model::PlanInput p = before_month();
  p.coverage.clear();
  // Wished days drop to 1 + 1 = 2 against the 6 wanted, and role 1's own need is 3 + 1 = 4, both
  // seen in the tail below.
  p.staff[3].staff.desiredDays = 1;
  p.staff[4].staff.desiredDays = 1;
  std::vector<std::string> found = lines(diagnose_before_generation(p));
  std::vector<std::string> tail(found.end() - 3, found.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"blocking capacity_short count=2 count2=6",
                                             "blocking role_capacity_short role=1 count=2 count2=4",
                                             "blocking no_one_for_role role=3 count2=1"}));
  // One date planned by time makes the month time-based: no capacity checks at all.
  p.rules.dateNeeds.push_back({"2026-04-30", std::nullopt, std::nullopt, {}});
  found = lines(diagnose_before_generation(p));
  EXPECT_EQ(found.back(), "blocking no_one_for_role role=3 count2=1");
  // Eight of the first test's eleven lines remain: the two coverage findings went with the cleared
  // coverage, and no capacity finding is made.
  EXPECT_EQ(found.size(), 8u);
  // Short below the need, nothing at the need, an excess above it beyond an eighth (rounded down).
  for (auto [wished, kind] : {std::pair{5, "capacity_short"}, std::pair{6, ""}, std::pair{7, "capacity_excess"}}) {
    model::PlanInput q = before_month();
    q.coverage.clear();
    // The wished total equals the loop value against the 6 wanted; an eighth of 6 rounds down to
    // 0, so 7 already counts as an excess.
    q.staff[3].staff.desiredDays = wished - 1;
    q.staff[4].staff.desiredDays = 1;
    std::string capacity;
    for (const model::Finding& f : diagnose_before_generation(q)) {
      // Only the last capacity finding is kept, and having none leaves the string empty, as the
      // middle case expects.
      if (f.kind.starts_with("capacity")) capacity = f.kind;
    }
    EXPECT_EQ(capacity, kind) << wished;
  }
}

TEST(DiagnoseAfter, ListsEveryConcernInStepOrder) {
  model::PlanInput p = april();
  // Pattern 1 runs 9:00 to 17:00 with a 60-minute break, so each such shift counts 420 minutes.
  add_pattern(p, 1, 540, 1020, 60);
  add_pattern(p, 2, 1320, 1740);  // 22:00 to 5:00
  add_pattern(p, 3, 60, 300);
  // Ten people with role 1; s[i] below is person i + 1.
  for (model::Id id = 1; id <= 10; ++id) add_person(p, id, {1});
  close_for_everyone(p);
  auto& s = p.staff;
  p.allWishes.push_back({2, "2026-04-07", "must_rest", std::nullopt, std::nullopt});
  // Person 2 is also unavailable on 7 April, yet the row is flagged as over the must-rest wish,
  // and the report holds only the overridden notice for that day.
  s[1].availableDays[6] = false;
  s[2].staff.availableFrom = 600;
  p.allWishes.push_back({4, "2026-04-09", "time", 600, 1080});
  // Person 4 wishes 10:00 to 18:00 on the 9th, and the 9:00 start brings both outside_hours and
  // outside_time_wish.
  s[3].timeWishes[8] = std::array<std::int64_t, 2>{600, 1080};
  s[4].preferRestDays[9] = true;
  // Person 7 has 11 April fixed but only a rest row there, and wants 20 days while working none.
  s[6].fixedDays[10] = true;
  s[6].staff.desiredDays = 20;
  // Person 9 works two 420-minute shifts, 14 hours against 160.
  s[8].staff.desiredHours = 160;
  // Persons 1 and 10 both work 17 April, which gives the first finding.
  p.rules.pairs.push_back({1, 10, true});
  // Nobody works 15 April, so both wanted pattern-1 places stay empty.
  p.needs.push_back({14, 1, 1, 2});
  // On 16 April one person is wanted from 9:00 to 17:00, one of them in role 1, and nobody works
  // that day.
  p.rules.dateNeeds.push_back({"2026-04-16", std::nullopt, std::nullopt, {{540, 1020, 1, {{1, 1}}}}});
  p.days[13].kind = "busy";
  // The single coverage_short finding below falls on day 13, the day marked busy.
  p.coverage.push_back({1, "g", 1, {2}, 0, 1, 0});
  // Person 6 worked the last three days of March and works 1 to 4 April below: 7 days in a row
  // against the default 6, dated from the run's first day.
  for (const char* date : {"2026-03-29", "2026-03-30", "2026-03-31"}) p.adjacentAssignments.push_back(pattern_shift(6, date, 1));

  // Person 8's night shift ends at 5:00 on the 14th and the next starts at 1:00, giving
  // overlap_prev_day count=300 count2=60.
  std::vector<model::Assignment> rows = {
      pattern_shift(1, "2026-04-05", 1),  // closed day
      pattern_shift(2, "2026-04-07", 1),  // over a must-rest wish, confirmed
      pattern_shift(3, "2026-04-08", 1),  // before the person's hours
      pattern_shift(4, "2026-04-09", 1),  // outside the time wish
      pattern_shift(5, "2026-04-10", 1),  // prefer-rest day
      pattern_shift(8, "2026-04-13", 2),  // night shift ...
      pattern_shift(8, "2026-04-14", 3),  // ... and an early one before it ended
      pattern_shift(1, "2026-04-17", 1),  // a same-day pair
      pattern_shift(10, "2026-04-17", 1),
      pattern_shift(9, "2026-04-20", 1),
      pattern_shift(9, "2026-04-21", 1),
      testing::rest_row(7, "2026-04-11"),
  };
  // rows[1] is person 2 on 7 April.
  rows[1].overMustRest = true;
  for (const char* date : {"2026-04-01", "2026-04-02", "2026-04-03", "2026-04-04"}) rows.push_back(pattern_shift(6, date, 1));
  // Person 10 works all four Saturdays of April 2026.
  for (const char* date : {"2026-04-04", "2026-04-11", "2026-04-18", "2026-04-25"}) rows.push_back(pattern_shift(10, date, 1));

  // Findings come grouped by check in a fixed order, not sorted by person or date.
  EXPECT_EQ(lines(post_diagnose(p, rows)),
            (std::vector<std::string>{
                "blocking staff_pair_conflict staff=1 day=16 other=10 2026-04-17",
                "notice time_staff_short day=15 count=1 count2=1 from=540 to=1020 2026-04-16",
                "notice time_role_short day=15 role=1 count=1 count2=1 from=540 to=1020 2026-04-16",
                "blocking closed_day_shift staff=1 day=4 2026-04-05",
                "notice short_staff day=14 role=1 pattern=1 count=2 count2=2 2026-04-15",
                "blocking hard_broken staff=1 day=4 2026-04-05",
                "notice must_rest_overridden staff=2 day=6 2026-04-07",
                "blocking outside_hours staff=3 day=7 count=540 count2=1020 2026-04-08",
                "blocking outside_hours staff=4 day=8 count=540 count2=1020 2026-04-09",
                "blocking outside_time_wish staff=4 day=8 count=540 count2=1020 2026-04-09",
                "notice prefer_rest_broken staff=5 day=9 2026-04-10",
                "notice long_run staff=6 day=0 count=7 count2=6 2026-03-29",
                "notice fixed_day_missing staff=7 day=10 2026-04-11",
                "notice days_gap staff=7 count=0 count2=20",
                "notice no_shift_at_all staff=7",
                "blocking overlap_prev_day staff=8 day=13 count=300 count2=60 2026-04-14",
                "notice hours_gap staff=9 count=14 count2=160",
                "notice coverage_short day=13 group=1 count=1 count2=1 2026-04-14",
                "notice weekend_gap staff=10 count=4 count2=0",
            }));
}

TEST(DiagnoseAfter, ThresholdsOfTheGapsAndRuns) {
  struct Case {
    int worked;
    std::optional<std::int64_t> desired_days;
    std::optional<std::int64_t> max_run;
    std::vector<std::string> kinds;
  };
  // Work on days 0.. worked-1 except Sundays are closed; use a month with every day open.
  const std::vector<Case> cases = {
      {20, 16, 30, {"days_gap"}},
      {19, 16, 30, {}},
      {7, 7, std::nullopt, {"long_run"}},  // 7 in a row against the default 6
      {6, 6, std::nullopt, {}},
      {2, 2, 0, {"long_run"}},             // a limit of 0 counts as 1
  };
  // Each case starts from a fresh April 2026 with every day open, one person working days 0 to
  // worked - 1 on pattern 1: 20 worked against 16 wished is a gap and 19 is not, and with no limit
  // a run of 7 is flagged while 6 passes.
  for (const Case& c : cases) {
    model::PlanInput p = month_plan(2026, 4);
    add_pattern(p, 1, 540, 1020, 60);
    auto& person = add_person(p, 1, {1});
    person.staff.desiredDays = c.desired_days;
    person.staff.maxConsecutive = c.max_run;
    std::vector<model::Assignment> rows;
    for (int d = 0; d < c.worked; ++d) rows.push_back(pattern_shift(1, p.days[static_cast<std::size_t>(d)].date, 1));
    std::vector<std::string> kinds;
    for (const model::Finding& f : post_diagnose(p, rows)) kinds.push_back(f.kind);
    EXPECT_EQ(kinds, c.kinds) << c.worked;
  }
  // Hours: 140.0 against 160 is a gap, 140.5 is not.
  for (auto [minutes, gap] : {std::pair{8400, true}, std::pair{8430, false}}) {
    model::PlanInput p = month_plan(2026, 4);
    add_person(p, 1, {1}).staff.desiredHours = 160;
    std::vector<model::Assignment> rows;
    for (int d = 0; d < 20; ++d) {
      // The first day's shift makes up the difference: 8400 - 19 × 420 = 420 minutes, or 450 for
      // 8430, so the month totals exactly 140.0 or 140.5 hours.
      rows.push_back(testing::custom_shift(1, p.days[static_cast<std::size_t>(d)].date, 0, d == 0 ? minutes - 19 * 420 : 420));
    }
    const auto fs = post_diagnose(p, rows);
    // The hours gap, when found, is the last finding.
    EXPECT_EQ(!fs.empty() && fs.back().kind == "hours_gap", gap) << minutes;
  }
}

}  // namespace
}  // namespace harvo::diagnose
