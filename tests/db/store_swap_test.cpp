#include "db/store_swap.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "db/backups.hpp"
#include "db/child_process.hpp"
#include "db/file_size_limit.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::TempFolder;
using Names = std::vector<std::string>;

Names staff_names(Connection& c) {
  auto names = c.query_list("SELECT name FROM staff ORDER BY id", [](const Statement& s) { return s.text(0); });
  EXPECT_TRUE(names) << names.error().message;
  return names ? *names : Names{"<unreadable>"};
}

// A store whose first row is in its file and whose last row is only in its log, as a program
// killed during ordinary work leaves it.
void make_store_with_log(const fs::path& file) {
  {
    auto c = open_and_migrate(file);
    ASSERT_TRUE(c && c->exec("INSERT INTO staff (name) VALUES ('前の人')"));
  }
  ASSERT_TRUE(testing::write_then_die(file, "INSERT INTO staff (name) VALUES ('ログの人')"));
  ASSERT_GT(fs::file_size(wal_path(file)), 0u);
}
const Names kOldStore{"前の人", "ログの人"};
const Names kNewStore{"控えの人"};

SwapStep kill_at;
void kill_here(SwapStep step) {
  if (step == kill_at) std::raise(SIGKILL);
}

// Whatever step a kill falls on, the next start opens the old store with every committed row, or
// the new one without a trace of the old store's log.
TEST(StoreSwap, AKillAtAnyStepLeavesTheOldOrTheNewStoreWhole) {
  struct Case {
    std::optional<SwapStep> kill;
    const Names& expected;
  };
  const Case cases[] = {{SwapStep::copied, kOldStore},
                        {SwapStep::flushed, kOldStore},
                        {SwapStep::log_folded, kOldStore},
                        {SwapStep::renamed, kNewStore},
                        {std::nullopt, kNewStore}};
  static_assert(std::size(cases) == kSwapSteps.size() + 1);
  for (const Case& c : cases) {
    const int label = c.kill ? static_cast<int>(*c.kill) : -1;
    TempFolder dir;
    const fs::path store = dir / "shift.db";
    make_store_with_log(store);
    // An older version, upgraded when it is opened.
    testing::make_store_file(dir / "chosen.hrvbk", 9, "INSERT INTO staff (name) VALUES ('控えの人');");

    bool killed = testing::killed_in_child([&] {
      if (c.kill) {
        kill_at = *c.kill;
        set_swap_step_hook(kill_here);
      }
      if (!replace_db_file(store, dir / "chosen.hrvbk")) ::_exit(1);
    });
    EXPECT_EQ(killed, c.kill.has_value()) << label;

    auto opened = open_store_db(dir.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, OpenStatus::ok) << label;
    EXPECT_EQ(staff_names(opened->conn), c.expected) << label;
    EXPECT_FALSE(fs::exists(dir / "shift.db.incoming")) << label;
  }
}

// A chosen file may be a live store whose latest changes still sit in its log beside it; putting
// it in place must keep them.
TEST(StoreSwap, ReplacingTakesTheSourcesUncheckpointedLog) {
  TempFolder dir;
  fs::create_directories(dir / "live");
  auto live = open_and_migrate(dir / "live" / "shift.db");
  ASSERT_TRUE(live);
  ASSERT_TRUE(live->exec("PRAGMA wal_autocheckpoint = 0"));
  ASSERT_TRUE(live->execute("INSERT INTO staff (name) VALUES (?1)", "佐藤"));
  ASSERT_GT(fs::file_size(dir / "live" / "shift.db-wal"), 0u);
  fs::create_directories(dir / "chosen");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::copy_file(dir / "live" / (std::string("shift.db") + suffix), dir / "chosen" / (std::string("copy.hrvbk") + suffix));
  }
  ASSERT_TRUE(open_and_migrate(dir / "shift.db"));

  ASSERT_TRUE(replace_db_file(dir / "shift.db", dir / "chosen" / "copy.hrvbk"));
  EXPECT_EQ(testing::query_int(dir / "shift.db", "SELECT COUNT(*) FROM staff WHERE name = '佐藤'"), 1);
  // The chosen file and its log are left as they were, and no working copy stays behind.
  EXPECT_TRUE(fs::exists(dir / "chosen" / "copy.hrvbk-wal"));
  EXPECT_EQ(names_in(dir / "chosen"), (Names{"copy.hrvbk", "copy.hrvbk-shm", "copy.hrvbk-wal"}));
  EXPECT_EQ(names_in(dir.path()), (Names{"chosen", "live", "shift.db"}));
}

TEST(StoreSwap, AFullDiskLeavesTheStoreAsItWas) {
  TempFolder dir;
  const fs::path store = dir / "shift.db";
  make_store_with_log(store);
  testing::make_store_file(dir / "big.hrvbk", 14,
                           "INSERT INTO staff (name) SELECT hex(randomblob(2000)) FROM legal_setting;");
  const std::string file_before = testing::read_file(store);
  const std::string log_before = testing::read_file(wal_path(store));

  Result<void> r;
  {
    testing::FileSizeLimit full_disk(16 * 1024);
    r = replace_db_file(store, dir / "big.hrvbk");
  }
  ASSERT_FALSE(r);
  EXPECT_TRUE(testing::read_file(store) == file_before);
  EXPECT_TRUE(testing::read_file(wal_path(store)) == log_before);
  EXPECT_FALSE(fs::exists(dir / "shift.db.incoming"));
  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(staff_names(opened->conn), kOldStore);
}

// Earlier releases moved the store aside as "shift.db.replacing", its log files staying under the
// store's name, and then copied the new file onto the store's name: a kill in between left
// nothing or an empty file there. Opening brings the store back; a new store already complete
// under the name is opened and the set-aside file left alone.
TEST(StoreSwap, OpeningBringsBackAStoreThatAnInterruptedSwapLeftAside) {
  enum class UnderTheName { nothing, empty_file, new_store };
  struct Case {
    UnderTheName under_the_name;
    const Names& expected;
  };
  const Case cases[] = {{UnderTheName::nothing, kOldStore},
                        {UnderTheName::empty_file, kOldStore},
                        {UnderTheName::new_store, kNewStore}};
  for (std::int64_t profile : {1, 2}) {
    for (const Case& c : cases) {
      const std::string label = std::to_string(profile) + "/" + std::to_string(static_cast<int>(c.under_the_name));
      TempFolder dir;
      if (profile == 2) {
        auto profile1 = open_and_migrate(dir / "shift.db");
        ASSERT_TRUE(profile1);
        ASSERT_EQ(add_store_profile(dir.path(), "二号店", *profile1), 2);
      }
      const fs::path store = profile_dir(dir.path(), profile) / "shift.db";
      const fs::path aside = profile_dir(dir.path(), profile) / "shift.db.replacing";
      make_store_with_log(store);
      fs::rename(store, aside);
      if (c.under_the_name == UnderTheName::empty_file) testing::write_file(store, "");
      if (c.under_the_name == UnderTheName::new_store) {
        fs::remove(wal_path(store));
        fs::remove(shm_path(store));
        testing::make_store_file(store, 14, "INSERT INTO staff (name) VALUES ('控えの人');");
      }

      Connection opened;
      if (profile == 1) {
        auto o = open_store_db(dir.path());
        ASSERT_TRUE(o);
        EXPECT_EQ(o->status, OpenStatus::ok) << label;
        opened = std::move(o->conn);
      } else {
        auto o = open_store_profile(dir.path(), 2);
        ASSERT_TRUE(o) << label << ": " << o.error();
        opened = std::move(*o);
      }
      EXPECT_EQ(staff_names(opened), c.expected) << label;
      EXPECT_EQ(fs::exists(aside), c.under_the_name == UnderTheName::new_store) << label;
    }
  }
}

}  // namespace
}  // namespace harvo::db
