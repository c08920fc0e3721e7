// What a start removes of the writes that a kill cut short, and what it leaves because a program
// that runs now, here or through another mount of a share, may still be writing it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/backups.hpp"
#include "db/other_program.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "files/bindfs_mount.hpp"
#include "files/dated_back.hpp"
#include "files/failing_reads.hpp"
#include "files/pending_file.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempFolder;
using Names = std::vector<std::string>;

// A write of the store file's place in another process (another program on the same data folder,
// a restore, say), stopped once its new file holds its bytes, until it is told to finish or killed.
class WriteInAnotherProcess {
 public:
  explicit WriteInAnotherProcess(const fs::path& target) {
    if (::pipe(ready_) != 0 || ::pipe(go_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    auto place = files::open_target(target);
    auto written = place && files::write_whole(*place, 0644, [&](files::PendingFile& file) {
      auto r = file.write("restored");
      char c = 'r';
      if (::write(ready_[1], &c, 1) != 1 || ::read(go_[0], &c, 1) != 1) ::_exit(2);
      return r;
    });
    ::_exit(written ? 0 : 1);
  }
  ~WriteInAnotherProcess() {
    if (pid_ > 0) end(SIGKILL);
  }
  WriteInAnotherProcess(const WriteInAnotherProcess&) = delete;
  WriteInAnotherProcess& operator=(const WriteInAnotherProcess&) = delete;

  // Whether the new file is made and written: the write waits then.
  bool written() {
    char c = 0;
    return pid_ > 0 && ::read(ready_[0], &c, 1) == 1;
  }
  // Lets the write put its file in place; answers whether it did.
  bool finish() {
    char c = 'g';
    return ::write(go_[1], &c, 1) == 1 && end(0) == 0;
  }
  void kill() { end(SIGKILL); }

 private:
  // Ends the process with `signal` (none: waits for it); answers its exit code, -1 when killed.
  int end(int signal) {
    if (signal != 0) ::kill(pid_, signal);
    int status = 0;
    const bool ended = ::waitpid(std::exchange(pid_, -1), &status, 0) > 0;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

Names pending_names_in(const fs::path& folder) {
  Names names = names_in(folder);
  std::erase_if(names, [](const std::string& name) { return !files::is_pending_file_name(name); });
  return names;
}

// A second program started on the same data folder while another writes the new file of a restore
// beside the store leaves that file, and the write puts it in place; once the writer is killed,
// the start after removes what it left.
TEST(UnfinishedCopies, ANewFileThatAnotherProgramWritesIsLeft) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the writer killed" : "the writer at work");
    TempFolder dir;
    testing::write_file(dir / "shift.db", "earlier");
    WriteInAnotherProcess writer(dir / "shift.db");
    ASSERT_TRUE(writer.written()) << "the other process did not make its new file";
    if (killed) writer.kill();
    ASSERT_EQ(pending_names_in(dir.path()).size(), 1u);

    remove_unfinished_copies(dir.path(), files::OpenFiles::list());
    EXPECT_EQ(pending_names_in(dir.path()).size(), killed ? 0u : 1u);
    if (!killed) {
      EXPECT_TRUE(writer.finish());
      EXPECT_EQ(pending_names_in(dir.path()), Names{});
    }
    EXPECT_EQ(read_file(dir / "shift.db"), killed ? "earlier" : "restored");
  }
}

// On a share that a program serves (FUSE, here; a network share alike), a program on another
// machine or on another mount of it takes locks this one never sees: what a write there left goes
// only once it is older than any work of the program (a day: 23 hours is not enough, 25 are), the
// new file beside the store with the engine's journal and a copy's scratch folder with the copy in
// it alike. A time ahead of now (another machine's clock that runs ahead) is no age at all, and
// anything of a write that changed within the day keeps it all: the scratch folder's content as
// well as the folder, the journal as well as the new file.
TEST(UnfinishedCopies, WhereLocksMayNotReachOnlyOldLeftoversGo) {
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no FUSE on this machine";
  using std::chrono::hours;
  const Names left = {".harvo-scratch-a1B2c3", ".harvo-writing-a1B2c3D4e5", ".harvo-writing-a1B2c3D4e5-journal"};
  const auto now = std::chrono::system_clock::now();
  // Sets the times of every leftover of `folder` (a folder's content with it).
  const auto all_at = [&](std::chrono::system_clock::time_point when) {
    return [&left, when](const fs::path& folder) {
      for (const std::string& name : left) ASSERT_TRUE(testing::date_to(folder / name, when));
    };
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> age;
    bool go;
  };
  const Case cases[] = {
      {"changed just now", [](const fs::path&) {}, false},
      {"left 23 hours ago", all_at(now - hours(23)), false},
      {"left 25 hours ago", all_at(now - hours(25)), true},
      {"left long ago",
       [&](const fs::path& folder) {
         for (const std::string& name : left) ASSERT_TRUE(testing::date_back_past_longest_work(folder / name));
       },
       true},
      {"stamped three days ahead", all_at(now + hours(72)), false},
      {"left 25 hours ago, but the copy in the scratch folder and the journal written just now",
       [&](const fs::path& folder) {
         all_at(now - hours(25))(folder);
         ASSERT_TRUE(testing::date_to(folder / left[0] / "copy.db", now));
         ASSERT_TRUE(testing::date_to(folder / left[2], now));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path backing = dir / "backing";
    const fs::path share = dir / "share";
    fs::create_directories(backing / "backup");
    fs::create_directory(share);
    for (const fs::path& folder : {backing, backing / "backup"}) {
      fs::create_directory(folder / left[0]);
      fs::permissions(folder / left[0], fs::perms::owner_all);  // as the copy made it
      testing::write_file(folder / left[0] / "copy.db", "being written");
      testing::write_file(folder / left[1], "being written");
      testing::write_file(folder / left[2], "being written");
      c.age(folder);
    }
    const testing::BindfsMount mount(backing, share, "");
    ASSERT_TRUE(mount.mounted()) << "bindfs did not mount";

    remove_unfinished_copies(share, files::OpenFiles::list());
    const Names all = {left[0], left[1], left[2], "backup"};
    EXPECT_EQ(names_in(backing), c.go ? Names{"backup"} : all);
    EXPECT_EQ(names_in(backing / "backup"), c.go ? Names{} : left);
  }
}

// A new file that the start may not open cannot be asked whether its writer holds it (a write over
// a file that its owner may write and not read makes its new file so): as where locks may not be
// seen, it goes with what its writer kept beside it only once it is older than any work of the
// program. Tried as an ordinary user, whom the system refuses: root may open any file.
TEST(UnfinishedCopies, ANewFileThatCannotBeAskedGoesOnlyOnceOld) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "needs the right to act as another user";
  const Names left = {".harvo-writing-a1B2c3D4e5", ".harvo-writing-a1B2c3D4e5-journal"};
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "left long ago" : "changed just now");
    const auto kept = testing::text_as_another_user([&] {
      TempFolder dir;
      for (const std::string& name : left) testing::write_file(dir / name, "being written");
      fs::permissions(dir / left[0], fs::perms::owner_write);
      if (old) {
        for (const std::string& name : left) testing::date_back_past_longest_work(dir / name);
      }
      remove_unfinished_copies(dir.path(), files::OpenFiles::list());
      std::string out;
      for (const std::string& name : names_in(dir.path())) out += name + " ";
      return out;
    });
    EXPECT_EQ(kept, old ? "" : left[0] + " " + left[1] + " ");
  }
}

// On a disk that keeps no locks (a share whose lock service does not run: every lock asked there
// fails), a start cannot ask whether a writer holds a new file: it goes with what its writer kept
// beside it only once it is older than any work of the program.
TEST(DiskWithoutLocks, ANewFileGoesOnlyOnceOld) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  const Names left = {".harvo-writing-a1B2c3D4e5", ".harvo-writing-a1B2c3D4e5-journal"};
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "left long ago" : "changed just now");
    TempFolder dir;
    for (const std::string& name : left) {
      testing::write_file(dir / name, "being written");
      if (old) {
        ASSERT_TRUE(testing::date_back_past_longest_work(dir / name));
      }
    }
    {
      const testing::FailingLocks no_locks(dir.path());
      ASSERT_TRUE(no_locks.ok());
      remove_unfinished_copies(dir.path(), files::OpenFiles::list());
    }
    EXPECT_EQ(names_in(dir.path()), old ? Names{} : left);
  }
}

// A leftover's name that leads to a file this process holds under a lock, as SQLite holds the
// store, is never opened by the start (closing it again would drop that lock): it stays, and the
// lock with it. The start lists the files this process has open once, after the store is open.
TEST(UnfinishedCopies, ANameOfAFileThisProcessHoldsIsLeftWithItsLock) {
  TempFolder dir;
  testing::write_file(dir / "shift.db", "the store's bytes");
  const std::string left = ".harvo-writing-a1B2c3D4e5";
  fs::create_hard_link(dir / "shift.db", dir / left);
  ASSERT_TRUE(testing::date_back_past_longest_work(dir / left));
  const int held = ::open((dir / "shift.db").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0x40000000;  // where SQLite takes its locks
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);

  remove_unfinished_copies(dir.path(), files::OpenFiles::list());
  EXPECT_EQ(names_in(dir.path()), (Names{left, "shift.db"}));
  EXPECT_EQ(testing::locked_for_others(dir / "shift.db", 0x40000000, 1), std::optional(true));
  ::close(held);
}

}  // namespace
}  // namespace harvo::db
