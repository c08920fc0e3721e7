// The fresh store put in place of one that could not serve gets no automatic copy (the daily one,
// nor those before a restore, an update or company mode) while it holds only what a fresh store
// holds; whatever the user enters in it makes it the shop's store, copied as any other, but the
// shop's row as the set-up's first step saves it. A fresh store made where nothing stood is copied
// as any other from the start.

#include <gtest/gtest.h>

#include <string>

#include "db/backups.hpp"
#include "db/fresh_store.hpp"
#include "db/migrations.hpp"
#include "db/open_store.hpp"
#include "db/replacement_store.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/folder.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;

TEST(ReplacementStore, IsCopiedOnceAnythingButTheUpdateChecksSettingsChanges) {
  constexpr const char* kFirstStep =
      "UPDATE store SET name = '駅前店', open_weekdays = 119, open_from = 540, open_to = 1560, setup_step = 2";
  struct Case {
    const char* what;
    bool replacement;  // made in place of a file that is no database, or where nothing stood
    std::string sql;
    bool copied;
  };
  const Case cases[] = {
      {"nothing changed", true, "", false},
      {"the update check's own settings",
       true, "UPDATE app_setting SET value = 'off'; INSERT INTO app_setting (key, value) VALUES ('update_found', '9.9')",
       false},
      // The set-up's first step, pressed on: what the user is led to first after the store was
      // set aside, before any of the shop's work.
      {"the shop's name, closed days and hours, and the step reached", true, kFirstStep, false},
      {"the shop's hours without a name, and the step reached", true,
       "UPDATE store SET open_from = NULL, open_to = NULL, setup_step = 2", false},
      {"the set-up's first step and a person", true,
       std::string(kFirstStep) + "; INSERT INTO staff (name) VALUES ('一')", true},
      {"a person", true, "INSERT INTO staff (name) VALUES ('一')", true},
      {"a person added and removed again", true, "INSERT INTO staff (name) VALUES ('一'); DELETE FROM staff", true},
      {"a pattern's times", true, "UPDATE shift_pattern SET end_min = end_min + 30 WHERE rowid = 1", true},
      {"a day of a month", true, "INSERT INTO calendar_day (date, kind) VALUES ('2026-01-05', 'busy')", true},
      {"the cost PIN, in the shop's row", true, "UPDATE store SET pin_salt = 's', pin_hash = 'h'", true},
      {"a labour-law setting", true, "UPDATE legal_setting SET value = value || '0' WHERE rowid = 1", true},
      {"a seeded need removed", true, "DELETE FROM need_default WHERE rowid = 1", true},
      {"a first store, nothing changed", false, "", true},
      {"a first store, the set-up's first step", false, kFirstStep, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    const fs::path file = dir / "shift.db";
    if (c.replacement) testing::write_file(file, "not a database");
    ASSERT_TRUE(put_fresh_store(file));
    auto store = open_and_migrate(file);
    ASSERT_TRUE(store && store->exec(c.sql));

    const fs::path copy = auto_backup_path(dir.path(), "2026-01-05_0000");
    ASSERT_TRUE(make_auto_backup_file(*store, copy));
    EXPECT_EQ(files::exists_at(copy), c.copied);
  }
}

// The first question after an entry takes the mark off the file for good: a store that held the
// shop's work is the shop's, and copied, even once that entry is taken back, at any later run.
TEST(ReplacementStore, TheFirstEntryTakesTheMarkOffForGood) {
  testing::TempFolder dir;
  const fs::path file = dir / "shift.db";
  testing::write_file(file, "not a database");
  ASSERT_TRUE(put_fresh_store(file));
  const auto mark = [&] { return testing::query_int(file, "PRAGMA user_version"); };
  const std::string later = "UPDATE shift_pattern SET end_min = end_min + 30 WHERE rowid = 1";
  const std::string back = "UPDATE shift_pattern SET end_min = end_min - 30 WHERE rowid = 1";
  {
    auto store = open_and_migrate(file);
    ASSERT_TRUE(store);
    EXPECT_TRUE(is_untouched_replacement(*store));
    EXPECT_NE(mark(), 0);
    ASSERT_TRUE(store->exec(later));
    EXPECT_FALSE(is_untouched_replacement(*store));
    EXPECT_EQ(mark(), 0);
    ASSERT_TRUE(store->exec(back));
    EXPECT_FALSE(is_untouched_replacement(*store));
  }
  auto store = open_and_migrate(file);
  ASSERT_TRUE(store);
  const fs::path copy = auto_backup_path(dir.path(), "2026-01-05_0000");
  ASSERT_TRUE(make_auto_backup_file(*store, copy));
  EXPECT_TRUE(files::exists_at(copy));
  EXPECT_EQ(mark(), 0);
}

// A replacement made at an earlier version of the store is judged at that version: the copy before
// its upgrade is no more wanted than any other of it.
TEST(ReplacementStore, AnEarlierVersionsReplacementIsNotCopiedBeforeItsUpgrade) {
  testing::TempFolder dir;
  const fs::path file = dir / "shift.db";
  {
    auto made = Connection::open(file);
    ASSERT_TRUE(made && run_migrations(*made, kSchemaVersion - 1) && mark_as_replacement(*made));
  }
  auto store = Connection::open(file);
  ASSERT_TRUE(store);
  const fs::path copy = auto_backup_path(dir.path(), "2026-01-05_0000-before-update-v13");
  ASSERT_TRUE(make_auto_backup_file(*store, copy));
  EXPECT_FALSE(files::exists_at(copy));
  ASSERT_TRUE(store->exec("INSERT INTO staff (name) VALUES ('一')"));
  ASSERT_TRUE(make_auto_backup_file(*store, copy));
  EXPECT_TRUE(files::exists_at(copy));
}

}  // namespace
}  // namespace harvo::db
