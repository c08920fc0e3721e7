/*
 * Tests the store-profile registry. stores.sqlite in the data folder lists the profiles; profile 1
 * lives in that folder itself and every later profile lives under stores/<id>. Each test adds,
 * renames, selects or opens profiles through the db functions. It then checks the registry through
 * its JSON form and reads the store files directly with SQL. Every add copies from the open
 * connection profile1, and a refused, failed or killed add must leave the registry and folders as
 * they were. The last test covers app settings on a migrated and on a bare connection.
 */
#include "db/profiles.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "db/app_settings.hpp"
#include "db/child_process.hpp"
#include "db/open_store.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "json/write_values.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::query_int;
using testing::query_text;
using testing::TempFolder;

// Concatenates s n times, so n of 0 gives an empty string. "店" is three UTF-8 bytes, so 80 copies
// make 240 bytes that must still count as 80 characters.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Renders the whole registry, or "error: " plus the message. One string comparison then checks
// activeId together with every row in id order.
std::string profiles_json(const fs::path& dir) {
  auto list = read_store_profiles(dir);
  return list ? json::to_json_text(*list) : "error: " + list.error().message;
}

struct ProfilesTest : ::testing::Test {
  TempFolder dir;
  // profile1 is the store in the data folder itself, profile 1, and the source connection passed
  // to every add_store_profile call.
  Connection profile1 = std::move(*open_and_migrate(dir / "shift.db"));
};

TEST_F(ProfilesTest, RegistryStartsWithTheFirstStoreSelected) {
  // Before any add, the registry holds only id 1 under its default name, and id 1 is active.
  EXPECT_EQ(profiles_json(dir.path()), R"({"activeId":1,"stores":[{"id":1,"name":"最初の店舗"}]})");
  EXPECT_TRUE(fs::exists(dir / "stores.sqlite"));
  // Id 1 maps to the data folder itself; any other id maps to stores/<id>, so 12 gives stores/12.
  EXPECT_EQ(profile_dir(dir.path(), 1), dir.path());
  EXPECT_EQ(profile_dir(dir.path(), 12), dir / "stores" / "12");
  // Renames whichever profile is active, which here is id 1.
  ASSERT_TRUE(rename_current_profile(dir.path(), "本店"));
  EXPECT_EQ(profiles_json(dir.path()), R"({"activeId":1,"stores":[{"id":1,"name":"本店"}]})");
}

TEST_F(ProfilesTest, NamesAreTrimmedAndCountedInCodePoints) {
  struct Case {
    std::string name;
    std::optional<std::string> stored;
  };
  const std::string kanji80 = repeat("店", 80);
  // Trimming removes ideographic, no-break and em spaces, tabs and newlines at both ends but keeps
  // the inner space of "a b". Length is counted in code points: 80 kanji pass, 81 fail, and a name
  // that is empty after trimming fails.
  for (const Case& c : {Case{"\u3000 駅前店\t\u00a0", "駅前店"}, Case{kanji80, kanji80}, Case{repeat("店", 81), {}},
                        Case{" \u3000\u2003\n", {}}, Case{"", {}}, Case{"a b", "a b"}, Case{repeat("a", 80), repeat("a", 80)}}) {
    // Snapshot taken so a refused name can be shown to change nothing in the registry.
    std::string before = profiles_json(dir.path());
    auto id = add_store_profile(dir.path(), c.name, profile1);
    if (!c.stored) {
      ASSERT_FALSE(id) << c.name;
      EXPECT_EQ(id.error().message, kProfileNameLength);
      EXPECT_EQ(profiles_json(dir.path()), before);
      continue;
    }
    ASSERT_TRUE(id) << c.name << ": " << id.error().message;
    // The trimmed name goes both into the registry row and into the new store's own store table.
    EXPECT_EQ(query_text(dir / "stores.sqlite", "SELECT name FROM profiles WHERE id = " + std::to_string(*id)), *c.stored);
    EXPECT_EQ(query_text(profile_dir(dir.path(), *id) / "shift.db", "SELECT name FROM store"), *c.stored);
  }
  // Only the four accepted names made folders, as ids 2 to 5; refused names used up no id.
  EXPECT_EQ(names_in(dir / "stores"), (std::vector<std::string>{"2", "3", "4", "5"}));
}

TEST_F(ProfilesTest, NewStoreStartsInTheSetupWithTheInheritedUpdateChoice) {
  // These shop values are changed only to show they are not inherited. The new store comes out
  // with 127, 660, 1380 and setup_step 1 whatever profile1 holds.
  ASSERT_TRUE(profile1.exec("UPDATE store SET open_weekdays = 62, open_from = 600, open_to = 1200"));
  // Of the settings, update_check is the one checked to carry over into the new store.
  ASSERT_TRUE(set_app_setting(profile1, "update_check", "off"));
  auto id = add_store_profile(dir.path(), "二号店", profile1);
  ASSERT_TRUE(id) << id.error().message;
  EXPECT_EQ(*id, 2);
  fs::path file = dir / "stores" / "2" / "shift.db";
  EXPECT_EQ(query_text(file, "SELECT name||' '||open_weekdays||' '||open_from||' '||open_to||' '||setup_step FROM store"),
            "二号店 127 660 1380 1");
  EXPECT_EQ(query_text(file, "SELECT value FROM app_setting WHERE key = 'update_check'"), "off");
  // The new store is seeded with its own four roles.
  EXPECT_EQ(query_int(file, "SELECT COUNT(*) FROM role"), 4);
  // Selection and the open store are not changed by adding.
  EXPECT_EQ(*current_profile_id(dir.path()), 1);

  // With no app_setting rows left in profile1, the new store's update_check is "on", the same
  // value a migrated store starts with.
  ASSERT_TRUE(profile1.exec("DELETE FROM app_setting"));
  auto third = add_store_profile(dir.path(), "三号店", profile1);
  ASSERT_TRUE(third);
  EXPECT_EQ(query_text(dir / "stores" / "3" / "shift.db", "SELECT value FROM app_setting WHERE key = 'update_check'"),
            "on");
}

TEST_F(ProfilesTest, IdsOnlyGrowAndAnExistingFolderIsNeverTouched) {
  ASSERT_EQ(*add_store_profile(dir.path(), "二", profile1), 2);
  ASSERT_EQ(*add_store_profile(dir.path(), "三", profile1), 3);
  // Deleting folder 3 does not free id 3, because the registry still names it. The next id, 4,
  // finds a folder already holding a file. The add is refused with kProfileFolderTaken, the stray
  // file keeps its bytes, and no row is added.
  fs::remove_all(dir / "stores" / "3");
  fs::create_directories(dir / "stores" / "4");
  testing::write_file(dir / "stores" / "4" / "shift.db", "left behind");
  auto blocked = add_store_profile(dir.path(), "四", profile1);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, kProfileFolderTaken);
  EXPECT_EQ(testing::read_file(dir / "stores" / "4" / "shift.db"), "left behind");
  EXPECT_EQ(profiles_json(dir.path()),
            R"({"activeId":1,"stores":[{"id":1,"name":"最初の店舗"},{"id":2,"name":"二"},{"id":3,"name":"三"}]})");
}

TEST_F(ProfilesTest, FailedAddLeavesNoRowAndNoFolder) {
  fs::create_directories(dir / "stores");
  // Makes the stores folder immutable; the test is skipped where the file system cannot do that.
  testing::Unwritable lock(dir / "stores");
  if (!lock.ok()) GTEST_SKIP() << "the file system has no immutable flag";
  auto id = add_store_profile(dir.path(), "二号店", profile1);
  ASSERT_FALSE(id);
  // The OS failure surfaces with "os error" in its message. The registry keeps its single row and
  // no folder is left under stores.
  EXPECT_NE(id.error().message.find("os error"), std::string::npos) << id.error().message;
  EXPECT_EQ(profiles_json(dir.path()), R"({"activeId":1,"stores":[{"id":1,"name":"最初の店舗"}]})");
  EXPECT_TRUE(names_in(dir / "stores").empty());
}

// An add killed at any step blocks no later add: the next one takes the same number when the
// registry never named it, the next number when it did, and a store the registry named opens with
// its name. No folder stays under a number that no registry row names, and the user's own file
// beside the stores is left alone.
TEST(ProfileAdd, AKillAtAnyStepBlocksNoLaterAdd) {
  // Each step gets a fresh folder plus a user file inside stores, to prove the cleanup after a
  // killed add touches only numbered store folders.
  for (AddStep step : kAddSteps) {
    const std::string label = std::to_string(static_cast<int>(step));
    TempFolder dir;
    fs::create_directories(dir / "stores");
    testing::write_file(dir / "stores" / "メモ.txt", "the user's");
    // Runs the lambda in a child process that is killed at the given step. It must report a kill,
    // or the step was never reached.
    bool killed = testing::killed_in_child([&] {
      auto profile1 = open_and_migrate(dir / "shift.db");
      if (!profile1) return;
      testing::die_at(step);
      (void)add_store_profile(dir.path(), "二号店", *profile1);
    });
    ASSERT_TRUE(killed) << label;

    // From AddStep::registered on, the registry row for id 2 exists, so the next add gets 3 and
    // store 2 must open under its name. Before that step the next add reuses id 2, and the folder
    // "2" then holds the new store.
    const bool registered = step >= AddStep::registered;
    auto profile1 = open_and_migrate(dir / "shift.db");
    ASSERT_TRUE(profile1);
    auto next = add_store_profile(dir.path(), "三号店", *profile1);
    ASSERT_TRUE(next) << label << ": " << next.error().message;
    EXPECT_EQ(*next, registered ? 3 : 2) << label;
    EXPECT_EQ(query_text(profile_dir(dir.path(), *next) / "shift.db", "SELECT name FROM store"), "三号店") << label;
    if (registered) {
      auto second = open_store_profile(dir.path(), 2);
      ASSERT_TRUE(second) << label << ": " << second.error().message;
      // value_or("") turns a missing store row into a failed comparison rather than a crash.
      EXPECT_EQ(second->conn.query_value<std::string>("SELECT name FROM store").value_or(""), "二号店") << label;
    }
    using Names = std::vector<std::string>;
    EXPECT_EQ(names_in(dir / "stores"), (registered ? Names{"2", "3", "メモ.txt"} : Names{"2", "メモ.txt"})) << label;
    EXPECT_EQ(profiles_json(dir.path()), registered ? R"({"activeId":1,"stores":[{"id":1,"name":"最初の店舗"},)"
                                                      R"({"id":2,"name":"二号店"},{"id":3,"name":"三号店"}]})"
                                                    : R"({"activeId":1,"stores":[{"id":1,"name":"最初の店舗"},)"
                                                      R"({"id":2,"name":"三号店"}]})")
        << label;
  }
}

TEST_F(ProfilesTest, OpeningAndSelectingProfiles) {
  ASSERT_TRUE(add_store_profile(dir.path(), "二", profile1));
  ASSERT_TRUE(add_store_profile(dir.path(), "三", profile1));
  ASSERT_TRUE(add_store_profile(dir.path(), "四", profile1));

  // An id that the registry does not name is refused by both open and select, and the selection
  // stays on id 1.
  auto unknown = open_store_profile(dir.path(), 9);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, kProfileNotFound);
  auto bad_select = select_profile(dir.path(), 9);
  ASSERT_FALSE(bad_select);
  EXPECT_EQ(bad_select.error().message, kProfileNotFound);
  EXPECT_EQ(*current_profile_id(dir.path()), 1);

  // A registered id whose folder is gone gives kProfileUnreadable, and opening does not recreate
  // the folder.
  fs::remove_all(dir / "stores" / "2");
  auto missing = open_store_profile(dir.path(), 2);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, kProfileUnreadable);
  EXPECT_FALSE(fs::exists(dir / "stores" / "2"));

  fs::remove(dir / "stores" / "3" / "shift.db");
  // A store file at schema version 15, above the 14 that migration reaches, is refused with
  // kProfileTooNew.
  testing::make_store_file(dir / "stores" / "3" / "shift.db", 15);
  auto newer = open_store_profile(dir.path(), 3);
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().message, kProfileTooNew);

  fs::remove(dir / "stores" / "4" / "shift.db");
  // A version-12 store opens after migrating to 14. It first leaves exactly one copy in its backup
  // folder, named after the old version, and that copy still reads as version 12.
  testing::make_store_file(dir / "stores" / "4" / "shift.db", 12, "UPDATE store SET name = '四号店'");
  auto upgraded = open_store_profile(dir.path(), 4);
  ASSERT_TRUE(upgraded) << upgraded.error().message;
  EXPECT_EQ(*upgraded->conn.query_value<std::int64_t>("SELECT MAX(version) FROM schema_version"), 14);
  auto copies = names_in(dir / "stores" / "4" / "backup");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].ends_with("-before-update-v12.hrvbk")) << copies[0];
  EXPECT_EQ(query_int(dir / "stores" / "4" / "backup" / copies[0], "SELECT MAX(version) FROM schema_version"), 12);

  // Selecting id 4 makes it active, so the rename that follows changes only row 4.
  ASSERT_TRUE(select_profile(dir.path(), 4));
  ASSERT_TRUE(rename_current_profile(dir.path(), "四号店"));
  EXPECT_EQ(profiles_json(dir.path()), R"({"activeId":4,"stores":[{"id":1,"name":"最初の店舗"},{"id":2,"name":"二"},)"
                                       R"({"id":3,"name":"三"},{"id":4,"name":"四号店"}]})");
}

TEST(AppSettings, ReadWithDefaultsAndWriteOrReplace) {
  auto c = open_in_memory_migrated();
  ASSERT_TRUE(c);
  // A migrated store already holds an update_check row of "on", so the passed default "x" goes
  // unused. update_found has no row and falls back to its default.
  EXPECT_EQ(get_app_setting(*c, "update_check", "x"), "on");
  EXPECT_EQ(get_app_setting(*c, "update_found", ""), "");
  ASSERT_TRUE(set_app_setting(*c, "update_check", "off"));
  ASSERT_TRUE(set_app_setting(*c, "update_found", "1.2.0"));
  EXPECT_EQ(get_app_setting(*c, "update_check", "on"), "off");
  EXPECT_EQ(get_app_setting(*c, "update_found", ""), "1.2.0");
  // Writing replaces existing keys, so after two writes the table still has exactly two rows.
  EXPECT_EQ(*c->query_value<std::int64_t>("SELECT COUNT(*) FROM app_setting"), 2);

  // On an unmigrated connection, reading falls back to the default and writing fails.
  auto bare = Connection::open_memory();
  EXPECT_EQ(get_app_setting(*bare, "update_check", "on"), "on");
  EXPECT_FALSE(set_app_setting(*bare, "update_check", "off"));
}

}  // namespace
}  // namespace harvo::db
