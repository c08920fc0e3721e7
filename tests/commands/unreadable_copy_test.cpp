// Copies of ours on a disk whose reads fail, through the library that the "unreadable_copies" test
// preloads (tests/files/failing_reads.hpp); skipped without it.

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/failing_reads.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::path_arg;
using testing::staff_named;
using testing::StartedProgram;

constexpr const char* kUnreadable =
    R"({"err":"選んだファイルを読む途中で、ファイルを置いている場所から読めなくなりました。)"
    R"(ファイルをこのパソコンにコピーしてから、もう一度お試しください。"})";
constexpr const char* kDenied =
    R"({"err":"選んだファイルを読む許可がありません。ファイルの持ち主に読めるようにしてもらうか、)"
    R"(別のファイルを選んでください。"})";

// The store of a shop with many people, some 35 MB: SQLite reads it in thousands of pages, and a
// private copy of it in over 500 pieces. One more person is added after it, in the store's log.
void fill_large(StartedProgram& source) {
  ASSERT_TRUE(source.conn().exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3500) "
      "INSERT INTO staff (name) SELECT 'ひと' || i || hex(randomblob(5000)) FROM n;"
      "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint = 0;"
      "INSERT INTO staff (name) VALUES ('控えの人');"));
}

// The copies of ours a user may choose: one the program saved; a live store copied as a user
// copies one, the file and its log with no index of the log; and one of a company, whose document
// is read last of all.
struct Copies {
  testing::TempFolder user;
  fs::path plain = user / "plain.hrvbk";
  fs::path with_log = user / "with-log" / "copy.db";
  fs::path company = user / "company.hrvbk";

  Copies() {
    {
      StartedProgram source;
      fill_large(source);
      EXPECT_EQ(source.call("make_backup", path_arg(plain)), R"({"ok":null})");
      fs::create_directories(with_log.parent_path());
      for (const char* ending : {"", "-wal"}) {
        fs::copy_file((source.dir() / "shift.db").string() + ending, with_log.string() + ending);
      }
    }
    StartedProgram source;
    EXPECT_TRUE(source.conn().exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO staff (name) SELECT 'ひと' || i || hex(randomblob(2000)) FROM n;"));
    EXPECT_EQ(source.call("company_enable"), R"({"ok":null})");
    EXPECT_EQ(source.call("make_backup", path_arg(company)), R"({"ok":null})");
  }
};

// The reads from which, or at which alone, the disk fails: the first ones, and then spread over
// all `reads` that the command makes of the file, its last one included.
std::set<long> reads_across(long reads) {
  std::set<long> at{1, 2, 3, reads - 1, reads};
  constexpr long kSpread = 12;
  for (long k = 1; k < kSpread; ++k) at.insert(1 + (reads - 1) * k / kSpread);
  std::erase_if(at, [&](long n) { return n < 1 || n > reads; });
  return at;
}

// The only copy of a store on a stick that fails is still a copy: the check and the restore say
// that its disk cannot be read, whichever read of theirs fails first (at once, in the schema, deep
// in SQLite's quick check, in the counts just after it, in the private copy of a file with its
// log, in a company's document, in the rows the restore takes, at the very last read), and
// whether the reads fail from then on or only that one read fails and the next answers; never
// that it is no copy of ours, nor that it holds no people. Nothing is made beside the copy, and
// the store stays as it was.
TEST(UnreadableCopy, ACopyOnAFailingDiskIsToldAsUnreadableWhicheverReadFails) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  Copies copies;
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
  const auto kept = names_in(p.dir() / "backup");
  for (const fs::path& chosen : {copies.plain, copies.with_log, copies.company}) {
    for (const char* command : {"check_backup", "restore_backup"}) {
      // How often the command reads the file when its disk answers, counted where the restore may
      // take the copy.
      long reads = 0;
      {
        StartedProgram counter;
        testing::FailingReads counting(chosen, LONG_MAX);
        ASSERT_TRUE(counting.ok());
        const std::string answered = counter.call(command, path_arg(chosen));
        ASSERT_TRUE(answered.starts_with(R"({"ok":)") && !answered.contains("null,")) << answered;
        reads = counting.reads();
      }
      ASSERT_GT(reads, 20) << chosen << " " << command;
      for (const long first : reads_across(reads)) {
        for (const bool once : {false, true}) {
          SCOPED_TRACE(chosen.filename().string() + " " + command + (once ? " failing read " : " failing from read ") +
                       std::to_string(first) + " of " + std::to_string(reads));
          const auto beside = names_in(chosen.parent_path());
          {
            testing::FailingReads failing(chosen, first, once ? first : -1);
            ASSERT_TRUE(failing.ok());
            EXPECT_EQ(p.call(command, path_arg(chosen)), kUnreadable);
          }
          EXPECT_EQ(names_in(chosen.parent_path()), beside);
          EXPECT_EQ(names_in(p.dir() / "backup"), kept);
          EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
          EXPECT_EQ(staff_named(p.conn(), "控えの人"), 0);
        }
      }
    }
  }
}

// A copy that the system will not open, or whose folder it will not open, is told as what it is:
// one on a disk that fails, or one that the user may not read (another owner's file of mode 0600,
// in a folder of theirs that others may not enter), never one that is not ours. The same copy is
// checked and restored once it opens.
TEST(UnreadableCopy, ACopyThatWillNotOpenIsToldWhy) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  testing::TempFolder user;
  const fs::path plain = user / "plain.hrvbk";
  const fs::path with_log = user / "with-log" / "copy.db";
  {
    StartedProgram source;
    ASSERT_TRUE(source.conn().exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO staff (name) VALUES ('控えの人');"));
    ASSERT_EQ(source.call("make_backup", path_arg(plain)), R"({"ok":null})");
    fs::create_directories(with_log.parent_path());
    for (const char* ending : {"", "-wal"}) {
      fs::copy_file((source.dir() / "shift.db").string() + ending, with_log.string() + ending);
    }
  }
  StartedProgram p;
  const auto kept = names_in(p.dir() / "backup");
  struct Case {
    int error;
    const char* answer;
  };
  for (const Case& c : {Case{EIO, kUnreadable}, Case{EACCES, kDenied}}) {
    for (const fs::path& chosen : {plain, with_log}) {
      const auto beside = names_in(chosen.parent_path());
      for (const bool its_folder : {false, true}) {
        SCOPED_TRACE(chosen.filename().string() + (its_folder ? " its folder" : "") + " opening with error " +
                     std::to_string(c.error));
        for (const char* command : {"check_backup", "restore_backup"}) {
          testing::FailingOpens failing(its_folder ? chosen.parent_path() : chosen, c.error);
          ASSERT_TRUE(failing.ok());
          EXPECT_EQ(p.call(command, path_arg(chosen)), c.answer) << command;
        }
      }
      EXPECT_EQ(names_in(chosen.parent_path()), beside);
      EXPECT_EQ(names_in(p.dir() / "backup"), kept);
      EXPECT_EQ(staff_named(p.conn(), "控えの人"), 0);
    }
  }
  EXPECT_EQ(p.call("check_backup", path_arg(with_log)), R"({"ok":{"kind":"ok","version":14,"staff":1,"shifts":0}})");
  EXPECT_EQ(p.call("restore_backup", path_arg(with_log)), R"({"ok":null})");
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
}

}  // namespace
}  // namespace harvo::commands
