// Copies of ours on a disk whose reads fail, through the library that the "unreadable_copies" test
// preloads (tests/files/failing_reads.hpp); skipped without it.

#include <gtest/gtest.h>

#include <string>

#include "commands/store_commands_fixture.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/failing_reads.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::StartedProgram;

std::string path_arg(const fs::path& p) { return "{\"path\":" + StartedProgram::quoted(p.string()) + "}"; }

constexpr const char* kUnreadable =
    R"({"err":"選んだファイルを読む途中で、ファイルを置いている場所から読めなくなりました。)"
    R"(ファイルをこのパソコンにコピーしてから、もう一度お試しください。"})";

std::int64_t staff_named(db::Connection& c, const std::string& name) {
  return *c.query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = ?1", name);
}

// The only copy of a store on a stick that fails is still a copy: the check and the restore say
// that its disk cannot be read, whenever the reads start to fail (at once, in the schema, deep in
// SQLite's quick check or in the private copy of a file with its log), and never that it is no
// copy of ours. Nothing is made beside the copy, and the store stays as it was.
TEST(UnreadableCopy, ACopyOnAFailingDiskIsToldAsUnreadable) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  testing::TempFolder user;
  const fs::path plain = user / "plain.hrvbk";
  const fs::path with_log = user / "with-log" / "copy.db";
  {
    // Some 35 MB: SQLite reads it in thousands of pages, and a private copy of it in over 500 pieces.
    StartedProgram source;
    ASSERT_TRUE(source.conn().exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3500) "
        "INSERT INTO staff (name) SELECT 'ひと' || i || hex(randomblob(5000)) FROM n;"
        "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint = 0;"
        "INSERT INTO staff (name) VALUES ('控えの人');"));
    ASSERT_EQ(source.call("make_backup", path_arg(plain)), R"({"ok":null})");
    // As a user copies a live store: the file and its log, with no index of the log.
    fs::create_directories(with_log.parent_path());
    for (const char* ending : {"", "-wal"}) {
      fs::copy_file((source.dir() / "shift.db").string() + ending, with_log.string() + ending);
    }
  }
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
  for (const fs::path& chosen : {plain, with_log}) {
    const std::string checked = p.call("check_backup", path_arg(chosen));
    EXPECT_TRUE(checked.starts_with(R"({"ok":{"kind":"ok","version":14,"staff":3501,)")) << checked;
  }
  const auto copies = names_in(p.dir() / "backup");
  for (const fs::path& chosen : {plain, with_log}) {
    for (const long from_nth_read : {1L, 3L, 500L}) {
      SCOPED_TRACE(chosen.filename().string() + " failing from read " + std::to_string(from_nth_read));
      const auto beside = names_in(chosen.parent_path());
      for (const char* command : {"check_backup", "restore_backup"}) {
        testing::FailingReads failing(chosen, from_nth_read);
        ASSERT_TRUE(failing.ok());
        EXPECT_EQ(p.call(command, path_arg(chosen)), kUnreadable) << command;
      }
      EXPECT_EQ(names_in(chosen.parent_path()), beside);
      EXPECT_EQ(names_in(p.dir() / "backup"), copies);
      EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
      EXPECT_EQ(staff_named(p.conn(), "控えの人"), 0);
    }
  }
}

}  // namespace
}  // namespace harvo::commands
