/*
 * Tests add_store_op on a company held in memory: name limits and trimming, the id a new store
 * gets, refusals, and what a new store holds. With a templateId, the new store copies the
 * template's settings tables, store row, cost lock with its PIN, and pattern rules. It starts with
 * empty people and month tables, and it drops date needs and staff pairs. Without a template it
 * matches a freshly seeded store. Results are checked both as exported table rows and by loading
 * the snapshot back into a database.
 */
#include <gtest/gtest.h>

#include <string>

#include "company/ops/add_store.hpp"
#include "company/ops/ops_fixture.hpp"
#include "db/conditions.hpp"
#include "db/cost_pin.hpp"
#include "db/scheduling.hpp"

namespace harvo::company {
namespace {

using testing::run_op;
using testing::seed_store;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// template_id is spliced in as raw JSON, so the default "null" sends a JSON null and "3" sends a
// number.
std::string add(std::string_view name, std::string_view template_id = "null") {
  return R"({"name":")" + std::string(name) + R"(","templateId":)" + std::string(template_id) + "}";
}

Company stores_1_2_5() {
  Company c = testing::small_company();
  c.stores.push_back(seed_store(5, "南口"));
  return c;
}

// Looks up a table by name. When the table is absent it records a failure and returns a static
// empty Table, so the caller's comparison still runs.
const Table& table(const Branch& b, std::string_view name) {
  for (const Table& t : b.tables) {
    if (t.name == name) return t;
  }
  static const Table none;
  ADD_FAILURE() << "no table " << name;
  return none;
}

TEST(AddStore, NamesAndIds) {
  struct Case {
    std::string name;
    std::string text;  // empty: added under that name
    std::string stored;
  };
  const Case cases[] = {
      {repeat("店", 80), "", repeat("店", 80)},
      {repeat("店", 81), "店舗名は1〜80文字で入力してください", ""},
      {"   ", "店舗名は1〜80文字で入力してください", ""},
      {"\u3000西口店\u3000", "", "西口店"},
  };
  // The 80 repetitions of a three-byte UTF-8 character make 240 bytes and are still accepted, so
  // the limit counts characters. A name of only spaces counts as empty, and full-width spaces
  // around a name are trimmed before it is stored.
  for (const Case& k : cases) {
    Company c = stores_1_2_5();
    auto r = run_op(add_store_op, c, add(k.name));
    if (!k.text.empty()) {
      EXPECT_EQ(r ? std::string("added") : r.error(), k.text) << k.name;
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(c.stores.size(), 4u);
    // Ids 1, 2 and 5 give 6, so the next id follows the highest id rather than the count of three
    // stores; the store after it gets 7.
    EXPECT_EQ(c.stores[3].id, 6);
    EXPECT_EQ(c.stores[3].name, k.stored);
    ASSERT_TRUE(run_op(add_store_op, c, add("次")));
    EXPECT_EQ(c.stores[4].id, 7);
  }
  Company c = stores_1_2_5();
  // Template 3 names no store here, since the ids are 1, 2 and 5.
  auto unknown = run_op(add_store_op, c, add("x", "3"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "コピー元の店舗が見つかりません");
  auto no_name = run_op(add_store_op, c, R"({"templateId":1})");
  ASSERT_FALSE(no_name);
  EXPECT_EQ(no_name.error(), "入力内容を確認してください（name）");
  EXPECT_EQ(c.stores.size(), 3u);
}

// Store 2 with people, month data, its own settings and scheduling rules naming dates and staff.
Branch busy_store() {
  return seed_store(2, "駅前", [](db::Connection& conn) {
    ASSERT_TRUE(conn.exec(
        "INSERT INTO role(name, sort_order) VALUES('洗い場', 5);"
        "INSERT INTO shift_pattern(name, start_min, end_min, break_min, sort_order) VALUES('夜', 1080, 1380, 0, 4);"
        "INSERT INTO staff(id, name, employment, status) VALUES(1, 'A', 'part_time', 'active'), (2, 'B', 'part_time', 'active');"
        "INSERT INTO staff_role(staff_id, role_id) VALUES(1, 3);"
        "INSERT INTO day_wish(staff_id, date, kind) VALUES(1, '2026-04-03', 'must_rest');"
        "INSERT INTO calendar_day(date, kind, note) VALUES('2026-04-05', 'busy', '祭り');"
        "UPDATE store SET open_weekdays=62, open_from=600, open_to=1320;"
        "UPDATE legal_setting SET value='2' WHERE key='week_start';"));
    auto rules = model::scheduling_rules_from_text(
        R"({"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[{"date":"2026-04-05","needs":[]}],"pairs":[{"staffA":1,"staffB":2,"sameDay":true}],"patternRules":[{"patternId":1,"breakStartMin":720,"restAfter":"none"}]})");
    ASSERT_TRUE(rules) << rules.error();
    ASSERT_TRUE(db::save_scheduling_rules_body(conn, *rules));
    ASSERT_TRUE(db::write_cost_lock(conn, true, "2468"));
  });
}

TEST(AddStore, CopyKeepsSettingsAndDropsPeopleAndMonthData) {
  Company c = testing::small_company();
  c.stores[1] = busy_store();
  ASSERT_TRUE(run_op(add_store_op, c, add("新店", "2")));
  const Branch& copy = c.stores.back();
  const Branch& source = c.stores[1];
  EXPECT_EQ(copy.id, 3);
  EXPECT_EQ(copy.name, "新店");
  for (std::string_view kept : {"role", "shift_pattern", "need_default", "coverage_group", "coverage_group_role",
                                "coverage_need", "legal_setting"}) {
    EXPECT_EQ(table(copy, kept).rows, table(source, kept).rows) << kept;
  }
  // Tables of people and of month data (wishes, assignments, backups, actual work, calendar days
  // and need overrides) start empty in the copy.
  for (std::string_view emptied : {"staff", "staff_role", "day_wish", "shift_assignment", "shift_backup",
                                   "shift_backup_row", "actual_work", "calendar_day", "need_override"}) {
    EXPECT_TRUE(table(copy, emptied).rows.empty()) << emptied;
  }

  auto conn = load_store_snapshot(copy);
  ASSERT_TRUE(conn) << conn.error();
  auto store = db::read_store(*conn);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->name, "新店");
  // Setup step, opening settings, the cost lock and the PIN all match the template, and the copied
  // PIN still verifies.
  EXPECT_EQ(store->setupStep, 9);
  EXPECT_EQ(store->openWeekdays, 62);
  EXPECT_EQ(store->openFrom, 600);
  EXPECT_TRUE(store->costLocked);
  EXPECT_TRUE(store->hasPin);
  auto same_pin = db::verify_cost_pin(*conn, "2468");
  ASSERT_TRUE(same_pin);
  EXPECT_TRUE(*same_pin);
  auto rules = db::load_scheduling_rules(*conn);
  ASSERT_TRUE(rules);
  // The date need and the staff pair are dropped, since they name the template's dates and staff.
  // The pattern rule stays; it names a pattern whose table is copied.
  EXPECT_TRUE(rules->dateNeeds.empty());
  EXPECT_TRUE(rules->pairs.empty());
  ASSERT_EQ(rules->patternRules.size(), 1u);
  EXPECT_EQ(rules->patternRules[0].breakStartMin, 720);
}

TEST(AddStore, FreshStoreHasTheSeedSettings) {
  Company c = testing::small_company();
  ASSERT_TRUE(run_op(add_store_op, c, add("新店")));
  const Branch& fresh = c.stores.back();
  // A store seeded with the same id and name is the reference for what a store added without a
  // template holds, including having no staff.
  const Branch seed = seed_store(3, "新店");
  for (std::string_view kept : {"role", "shift_pattern", "need_default", "coverage_group", "coverage_need",
                                "legal_setting", "staff"}) {
    EXPECT_EQ(table(fresh, kept).rows, table(seed, kept).rows) << kept;
  }
  auto conn = load_store_snapshot(fresh);
  ASSERT_TRUE(conn);
  auto store = db::read_store(*conn);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->setupStep, 9);
  EXPECT_FALSE(store->costLocked);
  auto rules = db::load_scheduling_rules(*conn);
  ASSERT_TRUE(rules);
  // Without a template, the scheduling rules are the default empty value and the store is not
  // cost-locked.
  EXPECT_EQ(*rules, model::SchedulingRules{});
}

}  // namespace
}  // namespace harvo::company
