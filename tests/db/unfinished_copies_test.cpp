// What a start removes of the writes that a kill cut short, and what it leaves because a program
// that runs now, here or through another mount of a share, may still be writing it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/backups.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/bindfs_mount.hpp"
#include "files/dated_back.hpp"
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
// only once it is older than any work of the program, the new file beside the store with the
// engine's journal and a copy's scratch folder with the copy in it alike.
TEST(UnfinishedCopies, WhereLocksMayNotReachOnlyOldLeftoversGo) {
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no FUSE on this machine";
  const Names left = {".harvo-scratch-a1B2c3", ".harvo-writing-a1B2c3D4e5", ".harvo-writing-a1B2c3D4e5-journal"};
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "left long ago" : "changed just now");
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
      if (old) {
        for (const std::string& name : left) ASSERT_TRUE(testing::date_back_past_longest_work(folder / name));
      }
    }
    const testing::BindfsMount mount(backing, share, "");
    ASSERT_TRUE(mount.mounted()) << "bindfs did not mount";

    remove_unfinished_copies(share, files::OpenFiles::list());
    const Names all = {left[0], left[1], left[2], "backup"};
    EXPECT_EQ(names_in(backing), old ? Names{"backup"} : all);
    EXPECT_EQ(names_in(backing / "backup"), old ? Names{} : left);
  }
}

}  // namespace
}  // namespace harvo::db
