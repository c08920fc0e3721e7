// A start that removes what kills left behind may meet a write of another program at any moment:
// between the making of the write's new file and its writer's claim on it, or between the start's
// own claim on a leftover and its removal. Each side looks again once it holds its claim, so that
// neither takes the other's work. The moment is reached through the failing-reads library, which
// acts right after an open; the tests are skipped where it is not preloaded.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/backups.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/failing_reads.hpp"
#include "files/pending_file.hpp"

namespace harvo::files {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using Names = std::vector<std::string>;

// The folder where the other side acts, and whether its act took what it was to take.
fs::path race_folder;
bool taken;

// A second program's start, in a process of its own, that removes what it takes for leftovers in
// the race's folder: here, the new file just made, not yet claimed by its writer. The process
// closes every descriptor it took over from this one first, as a program of its own has none.
void a_start_removes_leftovers(const char* name) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close_range(3, ~0U, 0);
    db::remove_unfinished_copies(race_folder, OpenFiles::list());
    ::_exit(0);
  }
  int status = 0;
  taken = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
          !fs::exists(race_folder / name);
}

// The writer of a file, once it holds its claim on its new file, finds that a start took the file
// for a leftover in the moment between its making and the claim, and removed it. It makes another:
// the save goes on, and nothing is left beside the target.
TEST(ClaimRace, ANewFileAStartRemovedBeforeItsClaimIsMadeAnew) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  TempFolder dir;
  write_file(dir / "shift.db", "earlier");
  race_folder = dir.path();
  taken = false;
  {
    const testing::AfterOpening race(".harvo-writing-", a_start_removes_leftovers);
    auto target = open_target(dir / "shift.db");
    ASSERT_TRUE(target);
    auto written = write_whole(*target, 0644, [](PendingFile& file) { return file.write("later"); });
    EXPECT_TRUE(written) << written.error().message;
  }
  ASSERT_TRUE(taken) << "the other start did not remove the new file before its claim";
  EXPECT_EQ(read_file(dir / "shift.db"), "later");
  EXPECT_EQ(names_in(dir.path()), Names{"shift.db"});
}

// Moves the leftover just opened away and makes a file of another user's under its name. Runs
// within an open, so it opens nothing itself.
void put_another_file_in_place(const char* name) {
  const fs::path named = race_folder / name;
  taken = ::rename(named.c_str(), (race_folder / "moved").c_str()) == 0 &&
          ::mknod(named.c_str(), S_IFREG | 0600, 0) == 0;
}

// Another user of the folder puts a file of theirs under a leftover's name the moment after a start
// opened the leftover. The start, once it holds its claim, finds another file under the name and
// leaves it; what it did claim (the journal beside it) goes.
TEST(ClaimRace, AFilePutUnderALeftoversNameAfterItWasOpenedIsLeft) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  TempFolder dir;
  const std::string left = ".harvo-writing-a1B2c3D4e5";
  write_file(dir / left, "left by a kill");
  write_file(dir / (left + "-journal"), "left by a kill");
  race_folder = dir.path();
  taken = false;
  {
    const testing::AfterOpening race(left.c_str(), put_another_file_in_place);
    db::remove_unfinished_copies(dir.path(), OpenFiles::list());
  }
  ASSERT_TRUE(taken) << "no file was put under the leftover's name";
  EXPECT_EQ(names_in(dir.path()), (Names{left, "moved"}));
  EXPECT_EQ(read_file(dir / left), "");
}

}  // namespace
}  // namespace harvo::files
