#include "db/set_aside.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "db/backups.hpp"
#include "db/child_process.hpp"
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

// A kill between the log files' move and the file's leaves the file under its own name and its
// log files under the dated one. Setting the file aside again joins it to them, unless it has a
// log of its own by then: that log is newer than the parted one, so the file takes a fresh name
// with it and the parted log files stay where they are.
TEST(SetAside, AFileWhoseMoveWasCutShortJoinsItsLogFiles) {
  struct Case {
    bool writes_again;  // the file is opened alone and written to before it is set aside again
    std::string joined_rows;
  };
  const Case cases[] = {{false, "前の人,ログの人"}, {true, "前の人,後の人"}};
  for (const Case& c : cases) {
    TempFolder dir;
    const fs::path file = dir / "shift.db";
    testing::make_store_with_log(file);
    const std::string log_bytes = testing::read_file(wal_path(file));

    EXPECT_TRUE(testing::killed_in_child([&] {
      testing::die_at(AsideStep::logs_moved);
      (void)set_aside(file, kUnreadableWhy);
    })) << c.writes_again;
    const Names after_kill = names_in(dir.path());
    ASSERT_EQ(after_kill.size(), 3u) << c.writes_again;
    const std::string parted = after_kill[0].substr(0, after_kill[0].size() - 4);
    EXPECT_TRUE(parted.starts_with("shift-" + std::string(kUnreadableWhy) + "-")) << parted;
    EXPECT_EQ(after_kill, (Names{parted + "-shm", parted + "-wal", "shift.db"})) << c.writes_again;
    if (c.writes_again) {
      ASSERT_TRUE(testing::write_then_die(file, "INSERT INTO staff (name) VALUES ('後の人')"));
    }

    EXPECT_TRUE(set_aside(file, kUnreadableWhy)) << c.writes_again;
    EXPECT_FALSE(fs::exists(file)) << c.writes_again;
    Names files;
    for (const std::string& name : names_in(dir.path())) {
      if (name.ends_with(".db")) files.push_back(name);
    }
    ASSERT_EQ(files.size(), 1u) << c.writes_again;
    const std::string& joined = files[0];
    EXPECT_EQ(joined != parted, c.writes_again);
    Names expected{joined, joined + "-shm", joined + "-wal"};
    if (c.writes_again) expected.insert(expected.end(), {parted + "-shm", parted + "-wal"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected) << c.writes_again;
    EXPECT_TRUE(testing::read_file(dir / (parted + "-wal")) == log_bytes) << c.writes_again;
    EXPECT_EQ(staff_names(dir / joined), c.joined_rows) << c.writes_again;
  }
}

}  // namespace
}  // namespace harvo::db
