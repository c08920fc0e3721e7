// The store's own file on a disk whose reads fail while the program runs, through the library that
// the "unreadable_copies" test preloads (tests/files/failing_reads.hpp); skipped without it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/failing_reads.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::StartedProgram;

constexpr const char* kStorePlaceUnreadable =
    R"({"err":"店のデータを置いている場所から読み込めません。パソコンを再起動してから、もう一度お試しください。)"
    R"(直らないときは、窓口へご連絡ください。"})";

// A read of the store that its disk fails is told as the place where the store lies, never as a
// file that is no data of this program's: SQLite words such a read as damage, and only the
// system's number tells them apart. The store is larger than SQLite keeps in memory (some 12 MB),
// so each command reads it from the disk, after a full read of the staff has pushed out what it
// needs; the reads fail from the first one or, for the commands that read it all, from the 20th,
// 30th, 100th or 2000th on. Once the disk answers again, the store is as it was.
TEST(UnreadableStore, AFailedReadOfTheStoreIsToldAsItsPlace) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  testing::TempFolder user;
  StartedProgram p;
  ASSERT_TRUE(p.conn().exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
      "INSERT INTO staff (name) SELECT 'ひと' || i || hex(randomblob(5000)) FROM n;"
      "PRAGMA wal_checkpoint(TRUNCATE);"));
  const fs::path store = p.dir() / "shift.db";
  const fs::path copy = user / "copy.hrvbk";
  const std::string copy_arg = "{\"path\":" + StartedProgram::quoted(copy.string()) + "}";
  struct Case {
    const char* command;
    std::string args;
    std::vector<long> failing_from;
  };
  const Case cases[] = {
      {"list_staff", R"({"includeRetired":true})", {1, 20, 30, 100, 2000}},
      {"get_store", "{}", {1}},
      {"save_staff",
       R"({"input":{"name":"新しい人","employment":"part_time","status":"active","availableWeekdays":127,)"
       R"("fixedWeekdays":0,"roleIds":[]}})",
       {1}},
      {"make_backup", copy_arg, {1, 20, 30, 100, 2000}},
  };
  for (const Case& c : cases) {
    for (const long from : c.failing_from) {
      SCOPED_TRACE(std::string(c.command) + " failing from read " + std::to_string(from));
      ASSERT_TRUE(p.call("list_staff", R"({"includeRetired":true})").starts_with(R"({"ok":[)"));
      {
        testing::FailingReads failing(store, from);
        ASSERT_TRUE(failing.ok());
        EXPECT_EQ(p.call(c.command, c.args), kStorePlaceUnreadable);
        EXPECT_GE(failing.reads(), from);
      }
      EXPECT_FALSE(fs::exists(copy));
    }
  }
  EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff"), 1200);
  EXPECT_EQ(p.call("make_backup", copy_arg), R"({"ok":null})");
}

}  // namespace
}  // namespace harvo::commands
