// How the check and the restore read a chosen copy: where it lies when a program has it open, from
// a private copy of one state of it otherwise, within the command's time limit and its few seconds
// of waits for other programs' locks.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "commands/made_copy.hpp"
#include "commands/store_commands_fixture.hpp"
#include "db/other_program.hpp"
#include "db/child_process.hpp"
#include "db/log_files.hpp"
#include "db/open_store.hpp"
#include "db/read_cost.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "db/time_limit.hpp"
#include "files/folder_watcher.hpp"
#include "files/scratch_folder.hpp"
#include "files/small_disk.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using testing::kChosenHeld;
using testing::kChosenNotInTime;
using testing::kStoreHeld;
using testing::names_in;
using testing::path_arg;
using testing::staff_named;
using testing::StartedProgram;


// The scratch folders made in the folders watched, while it lives.
class ScratchFoldersMade {
 public:
  explicit ScratchFoldersMade(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
      watchers_.push_back(std::make_unique<testing::FolderWatcher>(folder, [this](const fs::path&, const std::string& name) {
        if (!files::is_scratch_folder_name(name)) return;
        std::lock_guard lock(mutex_);
        made_.insert(name);
      }));
    }
  }
  std::set<std::string> made() {
    watchers_.clear();  // every event read
    std::lock_guard lock(mutex_);
    return made_;
  }

 private:
  std::mutex mutex_;
  std::set<std::string> made_;
  std::vector<std::unique_ptr<testing::FolderWatcher>> watchers_;
};

// A store of ours in log mode that another program has open, having just added a person whom only
// its log holds. Where that program keeps the log's index beside the file, the check counts the
// person and the restore takes them, read where the file lies, and no private copy of it is ever
// made (one that the program wrote into meanwhile could hold two of its states). Where it keeps the
// file to itself (SQLite's exclusive locking mode, with no index beside it), nothing can read the
// file: the check and the restore say that another program has it open, after the command's few
// seconds of waits, and once it lets go, the file is counted and restored.
TEST(CheckReading, AFileAnotherProgramHasOpenIsReadWhereItLiesOrToldHeld) {
  struct Case {
    const char* what;
    const char* sql;
    bool held;
  };
  for (const Case& c : {Case{"writing it", "PRAGMA wal_autocheckpoint = 0; INSERT INTO staff (name) VALUES ('控えの人')", false},
                        Case{"keeping it to itself",
                             "PRAGMA locking_mode = EXCLUSIVE; INSERT INTO staff (name) VALUES ('控えの人')", true}}) {
    SCOPED_TRACE(c.what);
    testing::TempFolder user;
    const fs::path live = user / "shared" / "shift.db";
    fs::create_directories(live.parent_path());
    fs::create_directories(user / "temporary");
    ASSERT_TRUE(db::open_and_migrate(live));
    testing::OtherProgram other(live, c.sql);
    ASSERT_TRUE(other.ready());
    const testing::TemporaryFolderAt temporary(user / "temporary");
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
    const auto copies = names_in(p.dir() / "backup");
    ScratchFoldersMade scratch({p.dir(), user / "temporary"});
    for (const char* command : {"check_backup", "restore_backup"}) {
      const auto started = steady_clock::now();
      const std::string answer = p.call(command, path_arg(live));
      if (c.held) {
        EXPECT_EQ(answer, kChosenHeld) << command;
        EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(6)) << command;
      } else {
        EXPECT_EQ(answer, std::string(command) == "check_backup"
                              ? R"({"ok":{"kind":"ok","version":14,"staff":1,"shifts":0}})"
                              : R"({"ok":null})");
      }
    }
    EXPECT_EQ(scratch.made(), std::set<std::string>{});
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), c.held ? 0 : 1);
    EXPECT_EQ(staff_named(p.conn(), "今の人"), c.held ? 1 : 0);
    if (c.held) {
      EXPECT_EQ(names_in(p.dir() / "backup"), copies);
      other.let_go();
      EXPECT_EQ(p.call("check_backup", path_arg(live)), R"({"ok":{"kind":"ok","version":14,"staff":1,"shifts":0}})");
      EXPECT_EQ(p.call("restore_backup", path_arg(live)), R"({"ok":null})");
      EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
    }
  }
}

// A restore that meets other programs' locks on the chosen copy and then on the store waits for
// them a few seconds in all, not a few seconds for each: the copy let go after a second and a half
// leaves the rest of the few seconds to the store, which is then told as held, and kept. Waits of
// their own for each file would take some four and a half seconds.
TEST(CheckReading, ARestoreWaitsForOtherProgramsAFewSecondsInAll) {
  testing::TempFolder user;
  const fs::path copy = testing::made_copy(user.path(), "INSERT INTO staff (name) VALUES ('控えの人')");
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
  testing::OtherProgram copy_holder(copy, "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE");
  testing::OtherProgram store_reader(p.dir() / "shift.db", "BEGIN; SELECT COUNT(*) FROM staff");
  ASSERT_TRUE(copy_holder.ready() && store_reader.ready());
  constexpr std::chrono::milliseconds kLetGoAfter{1500};
  const auto started = steady_clock::now();
  std::thread letting_go([&] {
    std::this_thread::sleep_until(started + kLetGoAfter);
    copy_holder.let_go();
  });
  EXPECT_EQ(p.call("restore_backup", path_arg(copy)), kStoreHeld);
  const auto took = steady_clock::now() - started;
  letting_go.join();
  EXPECT_GE(took, kLetGoAfter);
  EXPECT_GE(took, db::kLockWaitInAll);
  EXPECT_LT(took, db::kLockWaitInAll + std::chrono::seconds(1));
  store_reader.let_go();
  EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 0);
}

// A file in log mode that no program has open, with its log, its file run on (in a hole that takes
// no room) to a gigabyte past its two pages: its private copy would read and write all of it. The
// copy stops at the time limit, which such a file moves by a few milliseconds only, and the check
// and the restore say that the file was not read in time, where both folders the copy may go in
// (the data folder, the temporary folder; disks of 256 MiB here) would otherwise have filled up
// first. Nothing is left in either.
TEST(CheckReading, APrivateCopyStopsAtTheTimeLimit) {
  testing::TempFolder user;
  const fs::path chosen = user / "copied" / "live.db";
  fs::create_directories(chosen.parent_path());
  fs::create_directories(user / "temporary");
  ASSERT_TRUE(testing::killed_in_child([&] {
    auto c = db::Connection::open(chosen);
    if (c && c->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE t (x)")) std::raise(SIGKILL);
  }));
  fs::remove(db::shm_path(chosen));
  ASSERT_LT(fs::file_size(chosen) + fs::file_size(db::wal_path(chosen)), 64u << 10);
  fs::resize_file(chosen, std::uintmax_t{1} << 30);
  StartedProgram p;
  testing::SmallDisk data_disk(p.dir(), 256 << 20);
  testing::SmallDisk temporary_disk(user / "temporary", 256 << 20);
  if (!data_disk.mounted() || !temporary_disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  const testing::TemporaryFolderAt temporary(user / "temporary");
  p.restart();
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
  const auto before = names_in(p.dir());
  struct LeastLimit {
    LeastLimit() { db::set_least_import_time_limit(std::chrono::milliseconds(0)); }
    ~LeastLimit() { db::set_least_import_time_limit(std::chrono::seconds(25)); }
  } least;
  for (const char* command : {"check_backup", "restore_backup"}) {
    EXPECT_EQ(p.call(command, path_arg(chosen)), kChosenNotInTime) << command;
  }
  EXPECT_EQ(names_in(p.dir()), before);
  EXPECT_EQ(names_in(user / "temporary"), std::vector<std::string>{});
  EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
}

}  // namespace
}  // namespace harvo::commands
