// Company generation on a 3-store, 30-person month with time-of-day needs: how long one run
// takes (three passes unless the month fills), with the shortfall before and after.
#include <chrono>
#include <cstdio>
#include <vector>

#include "company/planner/diagnosis.hpp"
#include "company/planner/generate.hpp"
#include "company/planner/shortfall.hpp"
#include "company/planner/store_plans.hpp"
#include "company/planner/summaries.hpp"
#include "model/calendar.hpp"

namespace {

using namespace harvo;

// Pattern ids are store * 10 plus 1 to 4, so store 2 gets 21 to 24 and no two stores share one; b
// + 1 and b + 3 are the ids run_company_bench names as early and late.
model::PlanInput store_month(std::int64_t store) {
  model::PlanInput p;
  p.year = 2026;
  p.month = 7;
  for (std::uint32_t d = 1; d <= 31; ++d) {
    model::Date date{2026, 7, d};
    const std::uint32_t wd = model::weekday_of_date(date);
    // Each day's index is d - 1; store 3 is marked closed on the days whose weekday_of_date is 3,
    // so that one store has fewer open days than the others.
    p.days.push_back({d - 1, model::format_date_text(date), wd, !(store == 3 && wd == 3), "normal", ""});
  }
  p.roles = {{1, "責任者", 1, true}, {2, "レジ", 2, true}, {3, "品出し", 3, true}};
  const std::int64_t b = store * 10;
  p.patterns = {{b + 1, "早番", 420, 900, 45, 1},
                {b + 2, "中番", 600, 1140, 60, 2},
                {b + 3, "遅番", 900, 1380, 45, 3},
                {b + 4, "短時間", 660, 900, 0, 4}};
  p.rules.patternRules = {{b + 2, 840, "none"}};
  // Times are minutes of the day: 420 to 600 is 7:00 to 10:00, 600 to 1080 is 10:00 to 18:00, and
  // 1080 to 1380 is 18:00 to 23:00. The same three windows go on all seven weekdays.
  std::vector<model::TimeNeed> day = {{420, 600, 2, {{1, 1}}},
                                      {600, 1080, 4, {{1, 1}, {2, 1}}},
                                      {1080, 1380, 2, {{2, 1}}}};
  p.rules.weekdayNeeds.assign(7, day);
  p.coverage.push_back({1, "責任者", 1, {1}, 1, 1, 1});
  return p;
}

}  // namespace

void run_company_bench() {
  company::Company c;
  company::StorePlans plans;
  for (std::int64_t s = 1; s <= 3; ++s) {
    plans[s] = store_month(s);
    c.earlyPatterns.push_back({s, s * 10 + 1});
  }
  for (std::int64_t id = 1; id <= 30; ++id) {
    company::Person p;
    p.staff.id = id;
    p.staff.name = "person";
    p.staff.status = "active";
    // Keeps all seven weekday bits but the one chosen by id % 7: id 3 clears bit 3, giving 127 - 8
    // = 119.
    p.staff.availableWeekdays = 127 & ~(1 << (id % 7));
    p.staff.maxConsecutive = 5;
    p.staff.desiredDays = 16 + id % 6;
    // Home stores cycle 1, 2, 3 over the ids; id 30 gives 29 % 3 + 1 = 3.
    p.homeStoreId = (id - 1) % 3 + 1;
    std::vector<std::int64_t> roles = {id % 5 == 0 ? 1 : 2, 3};
    // For a multiple of 15, role 1 is listed twice: id 15 gets {1, 3, 1}.
    if (id % 3 == 0) roles.push_back(1);
    p.memberships.push_back({p.homeStoreId, roles});
    // Every fourth person also belongs to the next store round, where store 3 wraps to 1.
    if (id % 4 == 0) p.memberships.push_back({p.homeStoreId % 3 + 1, roles});
    p.maxMonthMinutes = 10000;
    p.conditionsConfirmed = true;
    c.people.push_back(p);
    // Ids 7, 14, 21 and 28 ask to rest on July 17, 14, 11 and 18.
    if (id % 7 == 0) c.wishes.push_back({id, "2026-07-1" + std::to_string(id % 10), "must_rest", {}, {}});
  }
  // One past the largest person id.
  c.nextId = 31;
  auto& policy = c.planningPolicy;
  policy.enabled = policy.balanceShifts = policy.assignLateTasks = true;
  policy.restDaysPerBlock = 2;
  for (std::int64_t s = 1; s <= 3; ++s) {
    policy.shiftClasses.push_back({s, s * 10 + 1, "early"});
    policy.shiftClasses.push_back({s, s * 10 + 3, "late"});
  }
  for (auto& [id, plan] : plans) company::point_plan_at_people(plan, id, c);

  const std::vector<std::int64_t> ids = {1, 2, 3};
  // Shortfall is taken over the same stores and 31 days before and after generation, so the
  // printed pair compares like with like.
  const std::int64_t before = company::total_shortage(ids, 31, c, plans);
  const auto t0 = std::chrono::steady_clock::now();
  auto r = company::generate_company_duties(c, plans, ids, 31);
  const auto t1 = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  std::printf("company generation, 3 stores x 30 people x 31 days: %.0f ms, %zu duties, shortfall %lld -> %lld min%s\n",
              ms, c.duties.size(), static_cast<long long>(before),
              static_cast<long long>(company::total_shortage(ids, 31, c, plans)), r ? "" : " (refused)");

  // What every view of that month asks for afterwards.
  const auto t2 = std::chrono::steady_clock::now();
  const auto issues = company::company_diagnosis_text(c, plans, 2026, 7);
  const auto coverage = company::store_day_coverage(c, plans);
  const auto summaries = company::person_month_summaries(c, 2026, 7);
  const auto t3 = std::chrono::steady_clock::now();
  std::printf("company month view lists: %.0f ms, %zu issues, %zu store tables, %zu summaries\n",
              std::chrono::duration<double, std::milli>(t3 - t2).count(), issues.size(), coverage.size(),
              summaries.size());
}
