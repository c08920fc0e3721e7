/*
 * Exercises the company-wide month generator: duty_from_pattern turns one pattern into a duty, and
 * generate_company_duties fills the selected stores. check_company_duties and total_shortage then
 * judge the result. Most tests build a company with CompanyFixture and call repoint once it is set
 * up. They run the generator, check every new duty against the rules, compare the shortfall before
 * and after, and confirm that a second run on a copy gives identical duties. Clock tests inject a
 * GenerationClock to count how often the generator reads the time between passes.
 */
#include "company/planner/generate.hpp"

#include <set>

#include <gtest/gtest.h>

#include "company/planner/duty_checks.hpp"
#include "company/planner/shortfall.hpp"
#include "company_fixture.hpp"

namespace harvo::company {
namespace {

using testing::CompanyFixture;

TEST(DutyFromPattern, BreakNearTheMiddleUnlessARuleFixesIt) {
  auto plan = testing::month_plan(2026, 5);
  const model::ShiftPattern day{1, "日勤", 540, 1080, 60, 1};
  const model::ShiftPattern tiny{2, "短", 600, 620, 60, 2};
  const std::vector<EarlyPattern> early = {{4, 1}};

  // The day pattern runs 540..1080 with a 60-minute break: the midpoint 810 minus half the break,
  // 30, gives the expected 780. The third argument 4 matches the early entry {4, 1} for pattern 1,
  // so early is set, and day index 2 is the third of May.
  Duty d = duty_from_pattern(early, plan, 4, 11, 2, day);
  EXPECT_EQ(d.breakStartMin, 780);
  EXPECT_EQ(d.date, "2026-05-03");
  EXPECT_TRUE(d.early);
  EXPECT_EQ(d.restAfter, "none");
  EXPECT_EQ(d.label, "日勤");
  EXPECT_EQ(d.patternId, 1);
  EXPECT_EQ(duty_from_pattern(early, plan, 5, 11, 2, day).early, false);
  // For tiny, 610 − 30 = 580 would fall before the duty starts; the expected break start is 600,
  // the pattern's own start.
  EXPECT_EQ(duty_from_pattern(early, plan, 4, 11, 2, tiny).breakStartMin, 600);

  // A rule for pattern 1 overrides the break start and sets restAfter; resetting only its break
  // start brings back the midpoint value while the rule itself stays.
  plan.rules.patternRules.push_back({1, 720, "next_day"});
  d = duty_from_pattern(early, plan, 4, 11, 2, day);
  EXPECT_EQ(d.breakStartMin, 720);
  EXPECT_EQ(d.restAfter, "next_day");
  plan.rules.patternRules[0].breakStartMin.reset();
  EXPECT_EQ(duty_from_pattern(early, plan, 4, 11, 2, day).breakStartMin, 780);
}

// Two stores of May 2026 with a day and an evening pattern each and time needs every day.
CompanyFixture two_stores() {
  // Persons 1–4 are homed at store 1 and 5–8 at store 2, with 4 and 8 members of both. Index 12
  // closes 2026-05-13 in each store. Person 1 must rest on the 5th. Pattern 11 is early, 12 and 22
  // are late, and profiles 1, 2 and 5 allow late tasks.
  CompanyFixture f;
  for (std::int64_t s : {1, 2}) {
    auto& plan = f.store(s);
    testing::add_pattern(plan, s * 10 + 1, 540, 1020, 60);
    testing::add_pattern(plan, s * 10 + 2, 780, 1320, 60);
    plan.rules.weekdayNeeds.assign(7, std::vector<model::TimeNeed>{{540, 780, 1, {}}, {780, 1020, 2, {}},
                                                                    {1020, 1320, 1, {}}});
    plan.days[12].open = false;
  }
  for (std::int64_t id = 1; id <= 8; ++id) {
    auto& p = f.person(id, id <= 4 ? 1 : 2, id % 4 == 0 ? std::vector<std::int64_t>{1, 2}
                                                         : std::vector<std::int64_t>{id <= 4 ? 1 : 2});
    p.staff.maxConsecutive = 5;
    p.staff.desiredDays = 18;
  }
  f.company.wishes.push_back({1, "2026-05-05", "must_rest", {}, {}});
  auto& policy = f.company.planningPolicy;
  policy.enabled = policy.assignLateTasks = policy.balanceShifts = true;
  policy.restDaysPerBlock = 2;
  policy.shiftClasses = {{1, 12, "late"}, {2, 22, "late"}, {1, 11, "early"}};
  policy.people = {{1, "senior", true, true, ""}, {2, "junior", false, true, ""}, {5, "middle", true, false, ""}};
  f.company.earlyPatterns = {{1, 11}};
  f.repoint();
  return f;
}

TEST(Generate, TwoStoreMonthKeepsEveryRuleAndWhatMustStay) {
  CompanyFixture f = two_stores();
  // The locked duty is added first and expected back with id 1 at the front; only store 1's May is
  // regenerated, so the unlocked May duty is replaced and the June one kept.
  Duty locked = CompanyFixture::duty(3, 1, "2026-05-20", 600, 900);
  locked.locked = true;
  f.add(locked);
  f.add(CompanyFixture::duty(1, 1, "2026-05-21", 600, 900));  // unlocked: rebuilt
  f.add(CompanyFixture::duty(2, 1, "2026-06-01", 600, 900));  // another month
  const std::int64_t before = total_shortage({1, 2}, 31, f.company, f.plans);
  const std::int64_t first_new_id = f.company.nextId;

  // A copy taken before the run lets the end of the test rerun on identical input and compare both
  // duties and nextId.
  Company again = f.company;
  ASSERT_TRUE(generate_company_duties(f.company, f.plans, {1}, 31).has_value());

  const auto& duties = f.company.duties;
  EXPECT_EQ(duties[0].id, 1);  // the locked duty stays in front
  EXPECT_EQ(duties[1].date, "2026-06-01");
  std::set<std::int64_t> ids;
  bool any_task = false;
  for (const Duty& d : duties) {
    EXPECT_TRUE(ids.insert(d.id).second);
    EXPECT_LT(d.id, f.company.nextId);
    if (d.id < first_new_id) continue;
    EXPECT_EQ(d.storeId, 1);
    EXPECT_NE(d.date, "2026-05-13");  // closed
    EXPECT_FALSE(d.personId == 1 && d.date == "2026-05-05");
    EXPECT_EQ(check_company_duties(f.company, f.plans, d, d.id), std::nullopt) << d.personId << " " << d.date;
    any_task = any_task || d.lateTask.has_value();
  }
  EXPECT_TRUE(any_task);
  EXPECT_LT(total_shortage({1, 2}, 31, f.company, f.plans), before);

  // The same input gives the same month.
  ASSERT_TRUE(generate_company_duties(again, f.plans, {1}, 31).has_value());
  EXPECT_EQ(again.duties, f.company.duties);
  EXPECT_EQ(again.nextId, f.company.nextId);
}

TEST(Generate, PeopleSharedByTwoStoresKeepTravelAndLimits) {
  CompanyFixture f = two_stores();
  f.company.defaultTravelMinutes = 45;
  // With 45 travel minutes and persons 4 and 8 serving both stores, every duty of both stores must
  // still pass the company-wide checks.
  ASSERT_TRUE(generate_company_duties(f.company, f.plans, {2, 1}, 31).has_value());
  std::set<std::int64_t> stores;
  for (const Duty& d : f.company.duties) {
    stores.insert(d.storeId);
    EXPECT_EQ(check_company_duties(f.company, f.plans, d, d.id), std::nullopt) << d.personId << " " << d.date;
  }
  EXPECT_EQ(stores, (std::set<std::int64_t>{1, 2}));
}

TEST(Generate, RefusesAnEmptyOrUnknownSelectionAndChangesNothing) {
  CompanyFixture f = two_stores();
  f.add(CompanyFixture::duty(1, 1, "2026-05-21", 600, 900));
  const Company before = f.company;
  // {1, 3} pairs a known store with the unknown 3 and is refused as a whole, just like the empty
  // list.
  for (const std::vector<std::int64_t>& ids : {std::vector<std::int64_t>{}, std::vector<std::int64_t>{1, 3}}) {
    auto r = generate_company_duties(f.company, f.plans, ids, 31);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kGenerateNoStores);
    EXPECT_EQ(f.company, before);
  }
}

// Person 1 helps store 1 from home store 2, so over two days with one seat each the seats go to
// persons 2 and 3, never to the helper.
TEST(Generate, PrefersTheHomePersonThenTheEarlierOne) {
  CompanyFixture f;
  auto& plan = f.store(1);
  f.store(2);
  testing::add_pattern(plan, 1, 540, 780);
  plan.rules.weekdayNeeds.assign(7, std::vector<model::TimeNeed>{{540, 780, 1, {}}});
  f.person(1, 2, {1, 2});  // a helper from store 2
  f.person(2, 1, {1});
  f.person(3, 1, {1});
  f.repoint();
  ASSERT_TRUE(generate_company_duties(f.company, f.plans, {1}, 2).has_value());
  ASSERT_EQ(f.company.duties.size(), 2u);
  // Equal scores keep the earlier person; the month load then turns to the other.
  EXPECT_EQ(f.company.duties[0].personId, 2);
  EXPECT_EQ(f.company.duties[1].personId, 3);
}

// A clock that moves on by a fixed step each time it is read, counting the reads.
struct SteppingClock {
  std::chrono::milliseconds step;
  int reads = 0;
  GenerationClock clock() {
    GenerationClock c;
    // Each call returns step × reads and then counts the read, so the first read is time zero and
    // the n-th is (n − 1) × step.
    c.now = [this] { return std::chrono::steady_clock::time_point(step * reads++); };
    return c;
  }
};

TEST(Generate, PassesStopAtZeroShortfallOrAfterTheTimeLimit) {
  // Store 1 can never be filled: one person for a need of two.
  CompanyFixture f;
  auto& plan = f.store(1);
  testing::add_pattern(plan, 1, 540, 780);
  plan.rules.weekdayNeeds.assign(7, std::vector<model::TimeNeed>{{540, 780, 2, {}}});
  f.person(1, 1, {1});
  f.repoint();

  // With 7499 ms steps the post-pass reads are 7.499 s and 14.998 s, both under 15 whole seconds,
  // so a third pass runs. With 7500 ms the read reaches 15 s after the second pass, and with 15000
  // ms after the first. A zero step also ends after three passes.
  struct Case {
    std::chrono::milliseconds step;
    int reads;  // the start, then one after each pass run
  };
  // Elapsed time counts in whole seconds: 14.998 s is still 14.
  for (const Case& c : {Case{std::chrono::milliseconds(0), 4}, Case{std::chrono::milliseconds(7499), 4},
                        Case{std::chrono::milliseconds(7500), 3}, Case{std::chrono::milliseconds(15000), 2}}) {
    CompanyFixture g = f;
    SteppingClock clock{c.step};
    ASSERT_TRUE(generate_company_duties(g.company, g.plans, {1}, 3, clock.clock()).has_value());
    EXPECT_EQ(clock.reads, c.reads) << c.step.count();
    EXPECT_EQ(g.company.duties.size(), 3u);
  }

  // A month that can be filled ends after its first pass without reading the clock again.
  f.plans[1].rules.weekdayNeeds.assign(7, std::vector<model::TimeNeed>{{540, 780, 1, {}}});
  SteppingClock clock{std::chrono::milliseconds(0)};
  ASSERT_TRUE(generate_company_duties(f.company, f.plans, {1}, 3, clock.clock()).has_value());
  EXPECT_EQ(clock.reads, 1);
  EXPECT_EQ(total_shortage({1}, 3, f.company, f.plans), 0);
}

}  // namespace
}  // namespace harvo::company
