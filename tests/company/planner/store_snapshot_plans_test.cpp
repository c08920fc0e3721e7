#include <gtest/gtest.h>

#include "../storage/company_fixture.hpp"
#include "company/planner/duty_checks.hpp"
#include "company/planner/generate_op.hpp"
#include "company/planner/shortfall.hpp"
#include "company/planner/store_plans.hpp"
#include "json/parse.hpp"

namespace harvo::company {
namespace {

// One store (the seeded patterns and needs: a cook and a floor person on each of the early and
// late patterns) whose staff rows 11..14 are the persons 1..4; rows 11 and 12 are kept apart.
Company seeded_company() {
  auto conn = testing::seeded_store(R"sql(
    INSERT INTO staff (id, name, status) VALUES (11, 'A', 'active'), (12, 'B', 'active'), (13, 'C', 'active'),
      (14, 'D', 'active');
    INSERT INTO scheduling_rules VALUES (1,
      '{"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],"pairs":[{"staffA":11,"staffB":12,"sameDay":true},{"staffA":11,"staffB":99,"sameDay":false}],"patternRules":[]}');
  )sql");
  Company c;
  c.format = 2;
  c.stores.push_back(testing::branch_of(conn, 1));
  for (std::int64_t id = 1; id <= 4; ++id) {
    Person p;
    p.staff.id = id;
    p.staff.name = "person";
    p.staff.status = "active";
    p.staff.availableWeekdays = 127;
    p.homeStoreId = 1;
    p.memberships.push_back({1, {3, 4}});
    p.conditionsConfirmed = true;
    c.people.push_back(p);
    c.sources.push_back({1, 10 + id, id});
  }
  c.wishes.push_back({2, "2026-05-03", "must_rest", {}, {}});
  c.wishes.push_back({3, "2026-04-03", "prefer_rest", {}, {}});
  c.nextId = 5;
  return c;
}

TEST(StoreSnapshotPlans, StorePlansComeFromTheSnapshotsWithPersonIds) {
  Company c = seeded_company();
  auto plans = build_store_plan_inputs(c, 2026, 5);
  ASSERT_TRUE(plans) << plans.error();
  ASSERT_EQ(plans->size(), 1u);
  const model::PlanInput& plan = plans->at(1);
  EXPECT_EQ(plan.days.size(), 31u);
  EXPECT_EQ(plan.patterns.size(), 3u);
  ASSERT_EQ(plan.staff.size(), 4u);
  EXPECT_EQ(plan.staff[1].staff.id, 2);
  EXPECT_EQ(plan.staff[1].staff.roleIds, (std::vector<std::int64_t>{3, 4}));
  EXPECT_FALSE(plan.staff[1].availableDays[2]);
  EXPECT_EQ(plan.rules.pairs, (std::vector<model::StaffPair>{{1, 2, true}}));
  EXPECT_EQ(plan.allWishes, c.wishes);
  EXPECT_TRUE(plan.adjacentAssignments.empty());

  // The later of two branches with one id stands.
  auto other = testing::seeded_store("UPDATE shift_pattern SET name = '朝' WHERE id = 1");
  c.stores.push_back(testing::branch_of(other, 1));
  plans = build_store_plan_inputs(c, 2026, 5);
  ASSERT_TRUE(plans);
  ASSERT_EQ(plans->size(), 1u);
  EXPECT_EQ(plans->at(1).patterns[0].name, "朝");

  // A branch whose tables cannot be loaded fails the whole map with the loader's text.
  c.stores.push_back(Branch{7, "壊れた店", {}});
  plans = build_store_plan_inputs(c, 2026, 5);
  ASSERT_FALSE(plans);
  EXPECT_EQ(plans.error(), load_store_snapshot(c.stores.back()).error());

  c.stores.clear();
  plans = build_store_plan_inputs(c, 2026, 5);
  ASSERT_TRUE(plans);
  EXPECT_TRUE(plans->empty());
}

TEST(StoreSnapshotPlans, GenerateOperationFillsTheRequestedMonth) {
  Company c = seeded_company();
  auto conn = testing::seeded_store();
  auto payload = json::parse(R"({"storeIds":[1]})");
  ASSERT_TRUE(payload);
  OpContext ctx{conn, c, 2026, 5, *payload};
  auto done = generate_operation(ctx);
  ASSERT_TRUE(done) << done.error();

  auto plans = build_store_plan_inputs(c, 2026, 5);
  ASSERT_TRUE(plans);
  // Four seats a day for four people, but persons 1 and 2 never share a date: one seat a day
  // stays empty.
  EXPECT_EQ(total_shortage({1}, 31, c, *plans), 31 * 60);
  EXPECT_EQ(c.duties.size(), 31u * 3);
  for (const Duty& d : c.duties) {
    EXPECT_TRUE(d.date.starts_with("2026-05-"));
    EXPECT_EQ(check_company_duties(c, *plans, d, d.id), std::nullopt) << d.personId << " " << d.date;
    EXPECT_FALSE(d.personId == 2 && d.date == "2026-05-03");
  }

  for (const char* bad : {R"({})", R"({"storeIds":"1"})", R"([1])"}) {
    auto p = json::parse(bad);
    ASSERT_TRUE(p);
    OpContext again{conn, c, 2026, 5, *p};
    auto r = generate_operation(again);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "入力内容を確認してください（storeIds）");
  }
  auto unknown = json::parse(R"({"storeIds":[2]})");
  OpContext refused{conn, c, 2026, 5, *unknown};
  EXPECT_EQ(generate_operation(refused).error(), "自動作成する店舗を選んでください");
}

}  // namespace
}  // namespace harvo::company
