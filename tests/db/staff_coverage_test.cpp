/*
 * Tests staff, role and coverage-group store access on a freshly migrated store with its seed
 * rows. It covers saving and listing staff with their role links, role order, role name checks and
 * usage counts, removing sample staff along with the pairs and day wishes that name them, and
 * saving coverage groups whole. Several checks write malformed or partial data with plain SQL, or
 * add a trigger that refuses deletion, to show that a failing call changes nothing and leaves no
 * open transaction.
 */
#include <gtest/gtest.h>

#include "db/coverage.hpp"
#include "db/scheduling.hpp"
#include "db/staff.hpp"
#include "db/store_fixture.hpp"
#include "json/record_write.hpp"

namespace harvo::db {
namespace {

using harvo::testing::StoreDb;

// 127 sets the low seven bits, one for each weekday.
model::StaffInput person(std::string name) {
  model::StaffInput in;
  in.name = std::move(name);
  in.employment = "part";
  in.status = "active";
  in.availableWeekdays = 127;
  return in;
}

TEST(StaffAccess, SavesAndListsMembersWithTheirRoles) {
  StoreDb s;
  // The surrounding spaces in the name are stored and listed as given.
  auto a = person(" 花子 ");
  // The listed JSON shows [3]: the duplicate collapses, and 99, which has no role row, is dropped.
  a.roleIds = {3, 99, 3};
  a.weeklyHours = model::WeekOfRanges{std::nullopt, std::vector<model::TimeRange>{{540, 600}}, std::vector<model::TimeRange>{},
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  a.hourlyWage = 1200;
  // The third argument is the sample flag that remove_sample_staff acts on in a later test.
  auto id_a = upsert_staff(s.conn, a, false);
  ASSERT_TRUE(id_a);
  auto b = person("太郎");
  b.status = "leave";
  b.weeklyHours = model::WeekOfRanges{};
  auto id_b = upsert_staff(s.conn, b, true);
  ASSERT_TRUE(id_b);
  auto c = person("次郎");
  c.status = "retired";
  ASSERT_TRUE(upsert_staff(s.conn, c, false));

  // New members take sort orders by insertion: 1 for the first, 2 for the second.
  EXPECT_EQ(s.count("SELECT sort_order FROM staff WHERE id = " + std::to_string(*id_a)), 1);
  EXPECT_EQ(s.count("SELECT sort_order FROM staff WHERE id = " + std::to_string(*id_b)), 2);
  // A WeekOfRanges with no days set is stored as "[]", while an unset one (the retired member's)
  // is stored as NULL.
  EXPECT_EQ(s.text("SELECT weekly_hours FROM staff WHERE id = " + std::to_string(*id_b)), "[]");
  EXPECT_EQ(s.text("SELECT weekly_hours FROM staff WHERE name = '次郎'"), "NULL");

  auto listed = read_staff(s.conn, false);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);  // the member on leave is listed, the retired one is not
  EXPECT_EQ(json::to_json_text((*listed)[0]),
            R"({"id":1,"name":" 花子 ","employment":"part","status":"active","startedOn":null,"birthday":null,)"
            R"("availableWeekdays":127,"weeklyHours":[null,[{"startMin":540,"endMin":600}],[],null,null,null,null],)"
            R"("availableFrom":null,"availableTo":null,"fixedWeekdays":0,"desiredDays":null,"desiredHours":null,)"
            R"("maxConsecutive":null,"hourlyWage":1200,"monthlyWage":null,"commuteFee":null,"allowance":null,)"
            R"("sortOrder":1,"roleIds":[3]})");
  EXPECT_EQ(read_staff(s.conn, true)->size(), 3u);

  // An update keeps the sort order and replaces the links.
  a.id = *id_a;
  a.roleIds = {2};
  // The update writes roleIds {2} over the earlier {3}, and the sort order stays 1.
  ASSERT_TRUE(upsert_staff(s.conn, a, false));
  auto again = read_staff(s.conn, true);
  EXPECT_EQ((*again)[0].roleIds, (std::vector<std::int64_t>{2}));
  EXPECT_EQ((*again)[0].sortOrder, 1);

  // A member that does not exist is not saved, and nothing is written.
  auto ghost = person("幽霊");
  ghost.id = 77;
  ghost.roleIds = {1};
  // Id 77 has no staff row, so the update fails as no_rows and writes none of its role links.
  auto r = upsert_staff(s.conn, ghost, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Error::Kind::no_rows);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM staff_role WHERE staff_id = 77"), 0);
  EXPECT_FALSE(s.conn.in_transaction());

  // A stored weekly_hours text that does not read fails the whole list.
  s.exec("UPDATE staff SET weekly_hours = '[5]' WHERE name = '次郎'");
  // The bad text sits on the retired member, so only the list that includes retired staff fails.
  // '[5]' is well-formed JSON of the wrong shape; '[] x' has trailing text.
  EXPECT_TRUE(read_staff(s.conn, false));
  EXPECT_FALSE(read_staff(s.conn, true));
  s.exec("UPDATE staff SET weekly_hours = '[] x' WHERE name = '次郎'");
  EXPECT_FALSE(read_staff(s.conn, true));
}

TEST(StaffAccess, RolesOrderNamesAndUsage) {
  StoreDb s;
  ASSERT_TRUE(set_role_active_row(s.conn, 1, false));
  auto id = insert_role(s.conn, "レジ");
  ASSERT_TRUE(id);
  auto roles = read_roles(s.conn);
  ASSERT_TRUE(roles);
  std::vector<std::string> names;
  for (const auto& r : *roles) names.push_back(r.name + (r.active ? "" : "(off)"));
  // Active roles come first in sort order and the deactivated seed role comes last; the new role
  // takes sort order 5, after the four seed roles.
  EXPECT_EQ(names, (std::vector<std::string>{"責任者", "ホール", "キッチン", "レジ", "店長(off)"}));
  EXPECT_EQ(roles->at(3).sortOrder, 5);

  s.exec("UPDATE role SET name = ' ホール ' WHERE id = 3");
  // read_role_name answers the stored name with its spaces trimmed.
  EXPECT_EQ(*read_role_name(s.conn, 3), "ホール");
  // The check compares against trimmed names and leaves out the role id passed, so passing 3 asks
  // whether a role other than 3 holds the name.
  EXPECT_TRUE(*role_name_taken(s.conn, 0, "ホール"));
  EXPECT_FALSE(*role_name_taken(s.conn, 3, "ホール"));
  EXPECT_FALSE(*role_name_taken(s.conn, 0, "店長"));  // inactive roles never take a name
  EXPECT_EQ(read_role_name(s.conn, 99).error().kind, Error::Kind::no_rows);
  // Role 2 is active, so three of the four active roles remain besides it.
  EXPECT_EQ(*count_other_active_roles(s.conn, 2), 3);
  // Renaming a role id with no row changes nothing and answers 0.
  EXPECT_EQ(*rename_role_row(s.conn, 99, "x"), 0);

  // Role 3: two staff, a time need in a profile (count 0 counts), a weekday need, a date need,
  // an override cell and the seed's default cells; role 1 is in the seed's coverage group.
  auto a = person("a");
  a.roleIds = {3};
  auto b = person("b");
  b.roleIds = {3, 1};
  ASSERT_TRUE(upsert_staff(s.conn, a, false));
  ASSERT_TRUE(upsert_staff(s.conn, b, false));
  auto rules = model::scheduling_rules_from_text(R"({
    "weekdayNeeds":[null,[[540,600,2,[[3,1],[2,1]]],[600,660,2,[[2,1]]]],null,null,null,null,null],
    "profiles":[{"id":"p","name":"x","archived":true,"needs":[[540,600,1,[[3,0]]]]}],
    "dateNeeds":[{"date":"2025-05-03","needs":[[540,600,1,[[3,1]]]]}]})");
  ASSERT_TRUE(rules);
  ASSERT_TRUE(save_scheduling_rules_body(s.conn, *rules));
  s.exec("INSERT INTO need_override (date, role_id, pattern_id, count) VALUES ('2025-05-04', 3, 1, 1)");
  // The seed's default cells for role 3 are counted before the call, so the expected usage holds
  // whatever number the seed writes.
  std::int64_t defaults = s.count("SELECT COUNT(*) FROM need_default WHERE role_id = 3");
  auto usage = count_role_usage(s.conn, 3);
  ASSERT_TRUE(usage);
  EXPECT_EQ(*usage, (model::RoleUsage{2, defaults + 2, 2, 0}));
  // Role 1 is linked to b alone and sits in the seed's coverage group.
  EXPECT_EQ(*count_role_usage(s.conn, 1), (model::RoleUsage{1, 0, 0, 1}));
  // A role that nothing names gives all-zero usage, not an error.
  EXPECT_EQ(*count_role_usage(s.conn, 99), (model::RoleUsage{}));
}

TEST(StaffAccess, RemovingSampleStaffDropsTheirPairs) {
  StoreDb s;
  // With no sample staff, nothing is removed and no scheduling_rules row is written.
  EXPECT_EQ(*remove_sample_staff(s.conn), 0);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM scheduling_rules"), 0);  // no row is created

  auto real = upsert_staff(s.conn, person("本物"), false);
  auto sample1 = upsert_staff(s.conn, person("見本1"), true);
  auto sample2 = upsert_staff(s.conn, person("見本2"), true);
  auto other = upsert_staff(s.conn, person("本物2"), false);
  model::SchedulingRules rules;
  // Two of the three pairs name a sample member; only the pair of two real members should survive.
  rules.pairs = {{*real, *other, true}, {*real, *sample1, false}, {*sample2, *other, true}};
  ASSERT_TRUE(save_scheduling_rules_body(s.conn, rules));
  s.exec("INSERT INTO day_wish (staff_id, date, kind) VALUES (" + std::to_string(*sample1) + ", '2025-04-01', 'must_rest')");

  // Both sample members are removed, and the day wish naming one of them goes with them.
  EXPECT_EQ(*remove_sample_staff(s.conn), 2);
  EXPECT_EQ(load_scheduling_rules(s.conn)->pairs, (std::vector<model::StaffPair>{{*real, *other, true}}));
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM staff"), 2);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM day_wish"), 0);

  // A failure part-way leaves the rules and the staff as they were.
  auto again = upsert_staff(s.conn, person("見本3"), true);
  rules.pairs = {{*real, *again, true}};
  ASSERT_TRUE(save_scheduling_rules_body(s.conn, rules));
  // The trigger makes every staff deletion abort; the checks below show that the pair and all
  // three staff rows are still there.
  s.exec("CREATE TRIGGER refuse BEFORE DELETE ON staff BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(remove_sample_staff(s.conn));
  EXPECT_EQ(load_scheduling_rules(s.conn)->pairs.size(), 1u);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM staff"), 3);
}

TEST(CoverageAccess, GroupsSaveWholeAndReadInOrder) {
  StoreDb s;
  // The braces give id, name, role ids, then the normal, busy and quiet counts, as the JSON shows;
  // without an id, a new group is inserted. The duplicate role 2 collapses and role 99, which has
  // no row, is dropped.
  auto id = upsert_coverage_group(s.conn, {std::nullopt, "レジ", {2, 2, 99}, 1, 2, 0});
  ASSERT_TRUE(id);
  auto groups = read_coverage_groups(s.conn);
  ASSERT_TRUE(groups);
  EXPECT_EQ(json::to_json_text(*groups),
            R"([{"id":1,"name":"店長・責任者","sortOrder":1,"roleIds":[1,2],"normal":0,"busy":0,"quiet":0},)"
            R"({"id":2,"name":"レジ","sortOrder":2,"roleIds":[2],"normal":1,"busy":2,"quiet":0}])");
  // One coverage_need row is stored for each of the three counts.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM coverage_need WHERE group_id = 2"), 3);

  ASSERT_TRUE(upsert_coverage_group(s.conn, {*id, "レジ係", {3}, 4, 5, 6}));
  s.exec("DELETE FROM coverage_need WHERE group_id = 2 AND day_kind = 'busy'");
  // With the busy row deleted, busy reads back as 0.
  EXPECT_EQ(read_coverage_groups(s.conn)->back(), (model::CoverageGroup{2, "レジ係", 2, {3}, 4, 0, 6}));

  // A group id without a row fails on the links and leaves nothing behind.
  auto ghost = upsert_coverage_group(s.conn, {42, "x", {1}, 1, 1, 1});
  EXPECT_FALSE(ghost);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM coverage_need WHERE group_id = 42"), 0);
  EXPECT_FALSE(s.conn.in_transaction());

  ASSERT_TRUE(remove_coverage_group(s.conn, 2));
  // Removing a group that is already gone succeeds as well.
  ASSERT_TRUE(remove_coverage_group(s.conn, 2));
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM coverage_group_role WHERE group_id = 2"), 0);
  s.exec("DELETE FROM coverage_group");
  // With the table emptied, the new group gets id 3, not 1, while its sort order starts over at 1.
  EXPECT_EQ(*upsert_coverage_group(s.conn, {std::nullopt, "a", {}, 0, 0, 0}), 3);
  EXPECT_EQ(s.count("SELECT sort_order FROM coverage_group"), 1);
}

}  // namespace
}  // namespace harvo::db
