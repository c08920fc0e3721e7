/*
 * Tests edit_member_staff and edit_member_staff_all, which write a person's company record into
 * the staff table of each store the person belongs to. Where a source link ties the person to a
 * store's staff row, that row is updated. Otherwise a row is added and a link recorded, so a later
 * run reuses the row. Roles come from the membership for that store, not from the person's own
 * list, and role ids the store lacks are dropped. A missing person, an unknown store, a stale link
 * or store tables that fail to load refuse the edit.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "company/ops/member_staff.hpp"
#include "company/ops/ops_fixture.hpp"

namespace harvo::company {
namespace {

using testing::make_person;
using testing::seed_store;
using testing::store_staff;

// Stores 1, 2 and 3; person 5 belongs to stores 1 (roles 3, 1) and 3 (role 4, and 99 which no store
// has), and already has a staff row (id 1) in store 1.
Company linked_in_one_store() {
  Company c;
  c.format = 2;
  c.actualDays.emplace();
  // Adds the row that the source link {1, 1, 5} points at; as the first row it gets id 1.
  auto with_row = [](db::Connection& conn) {
    ASSERT_TRUE(conn.execute("INSERT INTO staff(name, employment, status) VALUES('旧名', 'part_time', 'active')"));
  };
  c.stores = {seed_store(1, "本店", with_row), seed_store(2, "駅前"), seed_store(3, "北口")};
  Person p = make_person(5, "山田", 1, {{1, {3, 1}}, {3, {4, 99}}});
  p.staff.roleIds = {2};  // the person's own list never reaches a store
  p.staff.hourlyWage = 1200;
  c.people = {p};
  c.sources = {{1, 1, 5}};
  c.nextId = 6;
  return c;
}

TEST(MemberStaff, UpdatesTheLinkedRowAndAddsRowAndLinkWhereMissing) {
  Company c = linked_in_one_store();
  ASSERT_TRUE(edit_member_staff(c, 5));

  auto first = store_staff(c, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].id, 1);
  EXPECT_EQ(first[0].name, "山田");
  EXPECT_EQ(first[0].hourlyWage, 1200);
  // The order of role ids is not promised, so they are sorted before comparing.
  std::ranges::sort(first[0].roleIds);
  EXPECT_EQ(first[0].roleIds, (std::vector<std::int64_t>{1, 3}));

  auto third = store_staff(c, 3);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(third[0].name, "山田");
  EXPECT_EQ(third[0].roleIds, (std::vector<std::int64_t>{4}));  // 99 dropped without a fault
  EXPECT_TRUE(store_staff(c, 2).empty());
  ASSERT_EQ(c.sources.size(), 2u);
  // The new link names store 3, the row just added and person 5.
  EXPECT_EQ(c.sources[1], (SourceLink{3, third[0].id, 5}));
  EXPECT_EQ(c.stores[2].name, "北口");
  EXPECT_EQ(c.stores[0].id, 1);  // the store list keeps its order
  EXPECT_EQ(c.stores[2].id, 3);

  // A second run finds the new link and makes no second row.
  c.people[0].staff.name = "山田花子";
  ASSERT_TRUE(edit_member_staff(c, 5));
  auto again = store_staff(c, 3);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].name, "山田花子");
  EXPECT_EQ(c.sources.size(), 2u);
}

TEST(MemberStaff, ManyPeopleAtOnceEqualOneAtATime) {
  Company one_by_one = linked_in_one_store();
  one_by_one.people.push_back(make_person(6, "田中", 3, {{3, {3}}, {2, {}}}));
  one_by_one.nextId = 7;
  Company together = one_by_one;
  ASSERT_TRUE(edit_member_staff(one_by_one, 6));
  ASSERT_TRUE(edit_member_staff(one_by_one, 5));
  const std::int64_t ids[] = {6, 5};
  // Handling 6 and then 5 in one call must give the same links and store rows, row ids included,
  // as two single runs in that order.
  ASSERT_TRUE(edit_member_staff_all(together, ids));
  EXPECT_EQ(together.sources, one_by_one.sources);
  for (std::int64_t store : {1, 2, 3}) EXPECT_EQ(store_staff(together, store), store_staff(one_by_one, store));
}

TEST(MemberStaff, Refusals) {
  struct Case {
    const char* what;
    std::function<void(Company&)> change;
    std::string text;
  };
  const Case cases[] = {
      {"no such person", [](Company& c) { c.people[0].staff.id = 4; }, "職員が見つかりません"},
      {"membership of a store not in the document", [](Company& c) { c.people[0].memberships.push_back({9, {}}); },
       "店舗が見つかりません"},
      {"link to a row the store no longer has", [](Company& c) { c.sources[0].staffId = 42; },
       "見つかりませんでした。一覧から選び直してください。"},
      {"store tables that do not load", [](Company& c) { c.stores[0].tables.pop_back(); },
       "店舗の設定が不足しています。控えから戻してください"},
  };
  for (const Case& k : cases) {
    Company c = linked_in_one_store();
    k.change(c);
    auto r = edit_member_staff(c, 5);
    ASSERT_FALSE(r) << k.what;
    EXPECT_EQ(r.error(), k.text) << k.what;
  }
}

}  // namespace
}  // namespace harvo::company
