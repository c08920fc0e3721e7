/*
 * Checks that turning on company mode takes every store profile's tables into one company
 * document, after first copying each profile's database into that profile's own backup folder. The
 * fixture fills the first profile with staff, roles, shifts of each kind, a wish and a recorded
 * working day. It then adds a second profile holding one staff member and one shift. The first
 * test traces how those rows are numbered and converted, and shows that a second start leaves the
 * saved body and the copies as they were. The second test plants an unresolvable wish in the
 * second profile and shows the start then fails with no document saved.
 */
#include "company/storage/start.hpp"

#include <gtest/gtest.h>

#include "company/storage/document_store.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "json/write_values.hpp"
#include "model/scheduling_rules.hpp"

namespace harvo::company {
namespace {

namespace fs = std::filesystem;

// Only copies taken before company mode count, so daily or other automatic copies in the same
// folder leave the counts alone.
std::vector<std::string> backups_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const std::string& name : testing::names_in(folder / "backup")) {
    if (name.starts_with("auto-") && name.ends_with("-before-company.hrvbk")) out.push_back(name);
  }
  return out;
}

struct StartCompanyMode : ::testing::Test {
  testing::TempFolder dir;
  db::Connection profile1 = std::move(*db::open_and_migrate(dir / "shift.db"));

  void SetUp() override {
    model::SchedulingRules rules;
    // Pattern 2 gets this rule, which later shows on its duties as break start 1000 and rest
    // "next_day".
    rules.patternRules.push_back({2, 1000, "next_day"});
    ASSERT_TRUE(profile1.execute("INSERT INTO scheduling_rules VALUES (1, ?1)", json::to_json_text(rules)));
    ASSERT_TRUE(profile1.exec(R"sql(
      UPDATE store SET name = '本店';
      INSERT INTO staff (id, name, status, hourly_wage, sort_order) VALUES (11, 'A', 'active', 1100, 1),
        (12, 'B', 'retired', NULL, 2);
      INSERT INTO staff_role VALUES (11, 2), (11, 3);
      INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, break_min) VALUES
        (11, '2026-04-01', 'pattern', 1, NULL, NULL, NULL),
        (12, '2026-04-02', 'custom', NULL, 600, 900, NULL),
        (11, '2026-04-03', 'rest', NULL, NULL, NULL, NULL),
        (11, '2026-04-05', 'pattern', 2, NULL, NULL, NULL),
        (11, '2026-04-06', 'custom', 2, 840, 1300, 30);
      INSERT INTO day_wish VALUES (12, '2026-05-10', 'time', 600, 900);
      INSERT INTO actual_work VALUES (11, '2026-04-01', 1, 600, NULL, NULL, '');
    )sql"));
    // Adding the profile from the first one makes it the second store the document must list, with
    // id 2 and this name.
    auto second = db::add_store_profile(dir.path(), "二号店", profile1);
    ASSERT_TRUE(second) << second.error().message;
    auto conn2 = db::open_store_profile(dir.path(), 2);
    ASSERT_TRUE(conn2);
    ASSERT_TRUE(conn2->conn.exec(R"sql(
      INSERT INTO staff (id, name) VALUES (1, 'C');
      INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (1, '2026-04-01', 'pattern', 3);
    )sql"));
  }
};

TEST_F(StartCompanyMode, TakesEveryProfileOverAfterCopyingItsDatabase) {
  // Success is compared as an empty Expected so that a failing start prints its message.
  ASSERT_EQ(start_company_mode(profile1, dir.path()), (Expected<void, std::string>()));
  // Each profile gets exactly one copy, in the folder of its own files.
  EXPECT_EQ(backups_in(dir.path()).size(), 1u);
  EXPECT_EQ(backups_in(dir / "stores" / "2").size(), 1u);

  auto loaded = load_company_state(profile1);
  // The load can succeed and still find no document, which the message reports as "none".
  ASSERT_TRUE(loaded && *loaded) << (loaded ? "none" : loaded.error());
  const Company& c = **loaded;
  EXPECT_EQ(c.revision, 1);
  EXPECT_EQ(c.format, 2);
  EXPECT_EQ(c.nextId, 9);
  EXPECT_EQ(c.defaultTravelMinutes, 30);
  ASSERT_EQ(c.stores.size(), 2u);
  EXPECT_EQ(c.stores[0].id, 1);
  EXPECT_EQ(c.stores[0].name, "本店");
  EXPECT_EQ(c.stores[1].id, 2);
  EXPECT_EQ(c.stores[1].name, "二号店");
  auto history = list_company_history(profile1);
  ASSERT_TRUE(history);
  EXPECT_TRUE(history->empty());

  // Staff A = 1, B = 2, the store's four duties 3..6, C = 7, C's duty 8.
  ASSERT_EQ(c.people.size(), 3u);
  EXPECT_EQ(c.people[0].staff.id, 1);
  EXPECT_EQ(c.people[0].staff.name, "A");
  EXPECT_EQ(c.people[0].staff.hourlyWage, 1100);
  // Roles move onto the membership instead: {1, {2, 3}} is store 1 with the two staff_role rows of
  // staff 11.
  EXPECT_TRUE(c.people[0].staff.roleIds.empty());
  EXPECT_EQ(c.people[0].memberships, (std::vector<Membership>{{1, {2, 3}}}));
  EXPECT_TRUE(c.people[0].conditionsConfirmed);
  EXPECT_EQ(c.people[1].staff.status, "retired");
  EXPECT_EQ(c.people[2].staff.id, 7);
  EXPECT_EQ(c.people[2].homeStoreId, 2);
  // Each link reads {store, staff id in that store, person id}: store 1's 11 and 12 became 1 and
  // 2, store 2's 1 became 7.
  EXPECT_EQ(c.sources, (std::vector<SourceLink>{{1, 11, 1}, {1, 12, 2}, {2, 1, 7}}));

  struct Want {
    std::int64_t id, person, store;
    const char* date;
    std::optional<std::int64_t> pattern;
    const char* label;
    std::int64_t from, to, brk, brk_start;
    const char* rest;
  };
  // The rest day of 2026-04-03 gives no duty, so five store-1 rows give four duties; a custom row
  // without a break gets 0, and one naming pattern 2 keeps that pattern and its rule.
  const Want want[] = {
      {3, 1, 1, "2026-04-01", 1, "早番", 540, 1020, 45, 750, "none"},
      {4, 2, 1, "2026-04-02", {}, "個別", 600, 900, 0, 750, "none"},
      {5, 1, 1, "2026-04-05", 2, "遅番", 840, 1320, 45, 1000, "next_day"},
      {6, 1, 1, "2026-04-06", 2, "個別", 840, 1300, 30, 1000, "next_day"},
      {8, 7, 2, "2026-04-01", 3, "通し", 540, 1080, 60, 780, "none"},
  };
  ASSERT_EQ(c.duties.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const Duty& d = c.duties[i];
    const Want& w = want[i];
    EXPECT_EQ(std::tie(d.id, d.personId, d.storeId, d.date, d.patternId, d.label),
              std::tie(w.id, w.person, w.store, w.date, w.pattern, w.label)) << i;
    EXPECT_EQ(std::tie(d.fromMin, d.toMin, d.breakMin, d.breakStartMin, d.restAfter),
              std::tie(w.from, w.to, w.brk, w.brk_start, w.rest)) << i;
    // Every taken-over duty comes out locked and with neither flag set.
    EXPECT_TRUE(d.locked);
    EXPECT_FALSE(d.early);
    EXPECT_FALSE(d.lateTask);
  }
  EXPECT_EQ(c.wishes, (std::vector<DayWish>{{2, "2026-05-10", "time", 600, 900}}));
  // The store's actual-work row replaced the planned duty of that day, keeping its end and break.
  ASSERT_TRUE(c.actualDays);
  EXPECT_EQ(*c.actualDays, (std::vector<ActualDay>{{1, "2026-04-01", {{1, "実績", 600, 1020, 45, 780}}, ""}}));

  // Once on, a second start changes nothing.
  std::string body = *profile1.query_value<std::string>("SELECT body FROM company_state");
  ASSERT_TRUE(start_company_mode(profile1, dir.path()));
  EXPECT_EQ(profile1.query_value<std::string>("SELECT body FROM company_state"), body);
  EXPECT_EQ(backups_in(dir.path()).size(), 1u);
}

TEST_F(StartCompanyMode, AFailureInALaterProfileSavesNoDocument) {
  {
    auto conn2 = db::open_store_profile(dir.path(), 2);
    ASSERT_TRUE(conn2);
    // Foreign keys are off on this connection only, so a wish for staff 99, whom the profile
    // lacks, can be stored.
    ASSERT_TRUE(conn2->conn.exec("PRAGMA foreign_keys=OFF; INSERT INTO day_wish VALUES (99, '2026-04-09', 'must_rest', NULL, NULL);"));
  }
  EXPECT_EQ(start_company_mode(profile1, dir.path()), std::unexpected(std::string(kStartNoWishStaff)));
  EXPECT_EQ(company_mode_enabled(profile1), false);
  // The first profile's copy, made before the second profile failed, stays in place.
  EXPECT_EQ(backups_in(dir.path()).size(), 1u);
  // The copy is a complete database of the store as it was.
  auto names = backups_in(dir.path());
  ASSERT_FALSE(names.empty());
  // All five of profile 1's assignments are in the copy, the rest day included, though it gave no
  // duty.
  EXPECT_EQ(testing::query_int(dir / "backup" / names[0], "SELECT COUNT(*) FROM shift_assignment"), 5);
}

}  // namespace
}  // namespace harvo::company
