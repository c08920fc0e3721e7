#include "db/set_aside.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "db/backups.hpp"
#include "db/child_process.hpp"
#include "db/open_store.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::TempFolder;
using Names = std::vector<std::string>;

std::string staff_names(const fs::path& file) {
  return testing::query_text(file, "SELECT group_concat(name, ',') FROM (SELECT name FROM staff ORDER BY id)");
}

// What becomes of the file left under its own name between the kill and its next set-aside.
enum class Meanwhile {
  nothing,
  written_log_kept,    // written by a program killed in turn: the new rows are in a log of its own
  written_and_closed,  // written and closed: the new rows are in the file, which has no log again
};

// A kill between the log files' move and the file's leaves the file under its own name and its
// log files under the dated one. Setting the file aside again joins it to them while it is as
// they left it. Once it has been written, they no longer belong with it: their frames would stand
// over its newer pages. It then takes a fresh name, with its own log files if it has any, and the
// parted ones stay where they are.
TEST(SetAside, AFileWhoseMoveWasCutShortJoinsItsLogFilesOnlyWhileUnchanged) {
  struct Case {
    Meanwhile meanwhile;
    bool joins;
    std::string rows;  // of the file set aside the second time
  };
  const Case cases[] = {
      {Meanwhile::nothing, true, "前の人,ログの人"},
      {Meanwhile::written_log_kept, false, "前の人,後の人"},
      {Meanwhile::written_and_closed, false, "前の人,後の人"},
  };
  for (const Case& c : cases) {
    const int label = static_cast<int>(c.meanwhile);
    TempFolder dir;
    const fs::path file = dir / "shift.db";
    testing::make_store_with_log(file);
    const std::string log_bytes = testing::read_file(wal_path(file));

    EXPECT_TRUE(testing::killed_in_child([&] {
      testing::die_at(AsideStep::logs_moved);
      (void)set_aside(file, kUnreadableWhy);
    })) << label;
    const Names after_kill = names_in(dir.path());
    const auto log = std::find_if(after_kill.begin(), after_kill.end(),
                                  [](const std::string& name) { return name.ends_with("-wal"); });
    ASSERT_NE(log, after_kill.end()) << label;
    const std::string parted = log->substr(0, log->size() - 4);
    EXPECT_TRUE(parted.starts_with("shift-" + std::string(kUnreadableWhy) + "-")) << parted;
    EXPECT_EQ(after_kill, (Names{parted + "-from", parted + "-shm", parted + "-wal", "shift.db"})) << label;

    const std::string write = "INSERT INTO staff (name) VALUES ('後の人')";
    if (c.meanwhile == Meanwhile::written_log_kept) {
      ASSERT_TRUE(testing::write_then_die(file, write));
    } else if (c.meanwhile == Meanwhile::written_and_closed) {
      {
        auto conn = open_and_migrate(file);
        ASSERT_TRUE(conn && conn->exec(write)) << label;
      }
      ASSERT_FALSE(fs::exists(wal_path(file))) << label;
    }

    EXPECT_TRUE(set_aside(file, kUnreadableWhy)) << label;
    EXPECT_FALSE(fs::exists(file)) << label;
    Names files;
    for (const std::string& name : names_in(dir.path())) {
      if (name.ends_with(".db")) files.push_back(name);
    }
    ASSERT_EQ(files.size(), 1u) << label;
    const std::string& set_aside_file = files[0];
    EXPECT_EQ(set_aside_file == parted, c.joins) << label;
    Names expected{set_aside_file};
    if (c.meanwhile != Meanwhile::written_and_closed) {
      expected.insert(expected.end(), {set_aside_file + "-shm", set_aside_file + "-wal"});
    }
    if (!c.joins) expected.insert(expected.end(), {parted + "-from", parted + "-shm", parted + "-wal"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected) << label;
    EXPECT_TRUE(testing::read_file(dir / (parted + "-wal")) == log_bytes) << label;
    EXPECT_EQ(staff_names(dir / set_aside_file), c.rows) << label;
    EXPECT_EQ(testing::query_text(dir / set_aside_file, "PRAGMA integrity_check"), "ok") << label;
  }
}

}  // namespace
}  // namespace harvo::db
