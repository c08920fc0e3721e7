// A scratch folder is made where it is asked for, private, under a name the next start knows.

#include "files/scratch_folder.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "db/connection.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "files/dated_back.hpp"
#include "files/failing_reads.hpp"
#include "files/folder_watcher.hpp"
#include "files/mode_blind_disk.hpp"
#include "files/small_disk.hpp"

namespace harvo::files {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::TempFolder;

TEST(ScratchFolder, IsMadeInItsParentForThisUserAloneAndGoesWhole) {
  TempFolder dir;
  {
    const testing::TemporaryFolderAt missing(dir / "no temporary folder");
    auto scratch = ScratchFolder::make(dir.path());
    ASSERT_TRUE(scratch) << scratch.error().message;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{scratch->name()});
    EXPECT_TRUE(is_scratch_folder_name(scratch->name()));
    struct stat made {};
    ASSERT_EQ(::lstat((dir / scratch->name()).c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, 0700u);
    auto second = ScratchFolder::make(dir.path());
    ASSERT_TRUE(second);
    EXPECT_NE(second->name(), scratch->name());
    testing::write_file(scratch->path() / "copy.db", "bytes");
    EXPECT_EQ(testing::read_file(dir / scratch->name() / "copy.db"), "bytes");
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});

  auto nowhere = ScratchFolder::make(dir / "gone");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().io, Error::Io::not_found);
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// Acts once, the moment before the database engine opens a file whose name ends with `ending`: when
// another user's swap of a name does the most harm, after the engine has taken its path.
class BeforeTheEngineOpens {
 public:
  BeforeTheEngineOpens(std::string ending, std::function<void()> act) {
    (void)db::Connection::open_memory();  // the engine's file layer as every connection has it
    vfs_ = sqlite3_vfs_find(nullptr);
    previous() = vfs_->xGetSystemCall(vfs_, "open");
    this->ending() = std::move(ending);
    this->act() = std::move(act);
    vfs_->xSetSystemCall(vfs_, "open", reinterpret_cast<sqlite3_syscall_ptr>(&open));
  }
  ~BeforeTheEngineOpens() { vfs_->xSetSystemCall(vfs_, "open", previous()); }
  BeforeTheEngineOpens(const BeforeTheEngineOpens&) = delete;
  BeforeTheEngineOpens& operator=(const BeforeTheEngineOpens&) = delete;

 private:
  static int open(const char* path, int flags, int mode) {
    if (act() && std::string_view(path).ends_with(ending())) std::exchange(act(), nullptr)();
    return reinterpret_cast<int (*)(const char*, int, int)>(previous())(path, flags, mode);
  }
  static sqlite3_syscall_ptr& previous() {
    static sqlite3_syscall_ptr p = nullptr;
    return p;
  }
  static std::string& ending() {
    static std::string e;
    return e;
  }
  static std::function<void()>& act() {
    static std::function<void()> a;
    return a;
  }
  sqlite3_vfs* vfs_ = nullptr;
};

// In a folder others write in, another user can rename the scratch folder away (no right on the
// folder itself is needed for that) and put a link to a folder of theirs under its name, the
// moment the database engine opens the file it was handed. The engine still makes and writes the
// file, its journal, its log and the log's index in the folder as it was made, never in the other;
// and when the scratch folder goes, it is emptied through its own descriptor while neither the link
// nor what it leads to is touched.
TEST(ScratchFolder, IsReachedAsMadeWhateverTakesItsName) {
  TempFolder dir;
  fs::create_directory(dir / "elsewhere");
  std::set<std::string> made_elsewhere;
  {
    testing::FolderWatcher watcher(dir / "elsewhere", [&](const fs::path&, const std::string& name) {
      made_elsewhere.insert(name);
    });
    auto scratch = ScratchFolder::make(dir.path());
    ASSERT_TRUE(scratch);
    {
      const BeforeTheEngineOpens swap("/copy.db", [&] {
        fs::rename(dir / scratch->name(), dir / "moved");
        fs::create_directory_symlink(dir / "elsewhere", dir / scratch->name());
      });
      auto copy = db::Connection::open(scratch->path() / "copy.db");
      ASSERT_TRUE(copy);
      ASSERT_TRUE(fs::is_symlink(dir / scratch->name()));
      // A journal made, flushed with its folder and removed; then a log and its index, kept open.
      ASSERT_TRUE(copy->exec("PRAGMA journal_mode = DELETE; CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
      ASSERT_TRUE(copy->exec("PRAGMA journal_mode = WAL; INSERT INTO t VALUES (2)"));
      auto source = db::Connection::open_memory();
      ASSERT_TRUE(source && source->exec("CREATE TABLE t (x); INSERT INTO t VALUES (3)"));
      ASSERT_TRUE(source->execute("VACUUM INTO ?1", (scratch->path() / "vacuumed.db").string()));
      EXPECT_EQ(names_in(dir / "moved"),
                (std::vector<std::string>{"copy.db", "copy.db-shm", "copy.db-wal", "vacuumed.db"}));
    }
    EXPECT_EQ(testing::query_int(dir / "moved" / "copy.db", "SELECT SUM(x) FROM t"), 3);
  }
  // Or the folder, still empty, is removed and the link put in its place: nothing is made at all.
  {
    testing::FolderWatcher watcher(dir / "elsewhere", [&](const fs::path&, const std::string& name) {
      made_elsewhere.insert(name);
    });
    auto scratch = ScratchFolder::make(dir.path());
    ASSERT_TRUE(scratch);
    const BeforeTheEngineOpens swap("/copy.db", [&] {
      fs::remove(dir / scratch->name());
      fs::create_directory_symlink(dir / "elsewhere", dir / scratch->name());
    });
    EXPECT_FALSE(db::Connection::open(scratch->path() / "copy.db"));
    fs::remove(dir / scratch->name());
  }
  EXPECT_EQ(made_elsewhere, std::set<std::string>{});
  EXPECT_EQ(names_in(dir / "elsewhere"), std::vector<std::string>{});
  EXPECT_EQ(names_in(dir / "moved"), std::vector<std::string>{});
  // "elsewhere", "moved" and the link, left as they were.
  const auto names = names_in(dir.path());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(fs::is_symlink(dir / names.front()));
}

// A start removes the scratch folders that runs a kill cut short left, with what is in them; one
// that a running program of ours holds (another start, a check in progress) stays as it is, and so
// does whatever only bears such a name or is another user's.
TEST(ScratchFolder, LeftoversGoButNoneInUse) {
  TempFolder dir;
  fs::create_directory(dir / "elsewhere");
  testing::write_file(dir / "elsewhere" / "theirs", "kept");
  auto in_use = ScratchFolder::make(dir.path());
  ASSERT_TRUE(in_use);
  testing::write_file(in_use->path() / "copy.db", "in use");
  const auto left = [&](const std::string& name) {
    fs::create_directory(dir / name);
    fs::permissions(dir / name, fs::perms::owner_all);  // as a scratch folder is made
    testing::write_file(dir / name / "copy.db", "left");
    testing::write_file(dir / name / "copy.db-wal", "left");
  };
  left(".harvo-scratch-L1e2F3");
  // Another user's, where this one may give a folder away (as root).
  const bool others = ::geteuid() == 0;
  if (others) {
    left(".harvo-scratch-U1s2R3");
    ASSERT_EQ(::chown((dir / ".harvo-scratch-U1s2R3").c_str(), 65534, 65534), 0);
  }
  testing::write_file(dir / ".harvo-scratch-F1l2E3", "kept");
  fs::create_directory_symlink(dir / "elsewhere", dir / ".harvo-scratch-L1n2K3");

  ScratchFolder::remove_left_in(dir.path());
  auto names = names_in(dir.path());
  std::erase(names, in_use->name());
  std::vector<std::string> kept{".harvo-scratch-F1l2E3", ".harvo-scratch-L1n2K3", "elsewhere"};
  if (others) kept.insert(kept.begin() + 2, ".harvo-scratch-U1s2R3");
  EXPECT_EQ(names, kept);
  EXPECT_EQ(testing::read_file(in_use->path() / "copy.db"), "in use");
  EXPECT_EQ(names_in(dir / "elsewhere"), std::vector<std::string>{"theirs"});
  if (others) {
    EXPECT_EQ(names_in(dir / ".harvo-scratch-U1s2R3").size(), 2u);
  }
}

// Gives `path` (not following a link) to the other user of the tests.
bool give_to_another_user(const fs::path& path) {
  return ::lchown(path.c_str(), testing::kAnotherUser, testing::kAnotherGroup) == 0;
}

// In a folder others write in, another user may move the scratch folder away and make a folder
// of theirs under its name. The scratch folder is emptied where it went, and the folder under its
// name is never removed, empty as it is.
TEST(ScratchFolder, AFolderPutInItsPlaceIsNeverRemoved) {
  TempFolder dir;
  std::string name;
  {
    auto scratch = ScratchFolder::make(dir.path());
    ASSERT_TRUE(scratch);
    name = scratch->name();
    testing::write_file(scratch->path() / "copy.db", "bytes");
    fs::rename(dir / name, dir / "moved");
    fs::create_directory(dir / name);
    if (testing::may_act_as_another_user()) {
      ASSERT_TRUE(give_to_another_user(dir / name));
    }
  }
  EXPECT_TRUE(fs::is_directory(dir / name));
  EXPECT_EQ(names_in(dir / "moved"), std::vector<std::string>{});
}

// A start removes only the leftovers that are the starting user's alone, as a scratch folder is
// made: never a folder of that name that another user owns, nor one that others may enter (which
// may hold what is theirs). Tried as the user the tests run as and, where that is root, as an
// ordinary user too, for whom another user's folder is root's.
TEST(ScratchFolder, OnlyLeftoversOfTheUserAloneGo) {
  enum class Owner { remover, another };
  struct Case {
    const char* name;
    Owner owner;
    fs::perms mode;
    bool goes;
  };
  const Case cases[] = {
      {".harvo-scratch-M1n2E3", Owner::remover, fs::perms::owner_all, true},
      {".harvo-scratch-O1p2N3", Owner::remover, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                    fs::perms::others_read | fs::perms::others_exec,
       false},
      {".harvo-scratch-T1h2R3", Owner::another, fs::perms::owner_all, false},
      {".harvo-scratch-A1l2L3", Owner::another, fs::perms::all, false},
  };
  const bool root = testing::may_act_as_another_user();
  for (const bool as_another_user : {false, true}) {
    if (as_another_user && !root) continue;
    SCOPED_TRACE(as_another_user ? "removed by an ordinary user" : "removed by the user the tests run as");
    TempFolder dir;
    // Whose a folder is: the remover's, or another user's; as root, anyone's can be made.
    const auto make = [&](const Case& c) {
      fs::create_directory(dir / c.name);
      testing::write_file(dir / c.name / "copy.db", "left");
      fs::permissions(dir / c.name, c.mode);
      const bool remover_is_nobody = as_another_user;
      const bool give_to_nobody = (c.owner == Owner::remover) == remover_is_nobody;
      if (give_to_nobody) {
        EXPECT_TRUE(give_to_another_user(dir / c.name / "copy.db"));
        EXPECT_TRUE(give_to_another_user(dir / c.name));
      }
    };
    std::vector<std::string> kept;
    for (const Case& c : cases) {
      if (c.owner == Owner::another && !root) continue;
      make(c);
      if (!c.goes) kept.push_back(c.name);
    }
    std::sort(kept.begin(), kept.end());
    if (as_another_user) {
      ASSERT_TRUE(give_to_another_user(dir.path()));
      EXPECT_TRUE(testing::as_another_user([&] {
        ScratchFolder::remove_left_in(dir.path());
        return true;
      }));
    } else {
      ScratchFolder::remove_left_in(dir.path());
    }
    EXPECT_EQ(names_in(dir.path()), kept);
    for (const std::string& name : kept) EXPECT_EQ(names_in(dir / name), std::vector<std::string>{"copy.db"}) << name;
  }
  if (!root) GTEST_SKIP() << "the folders of another user were not tried: only root may make them";
}

// On a disk that keeps no modes (a stick formatted for other systems), or no owners either (a share
// mounted for everyone, which shows every entry as one user's, here nobody's), no folder can be
// this user's alone, and a scratch folder there is as open as the disk makes every folder: the
// leftover of a copy that a kill cut short goes all the same, with the part of the copy in it, as
// the folder is judged when it is made. Were it left, it would stay there for good. Such a disk is
// served by a program (FUSE, here), where a lock may not reach every writer: the leftover goes
// once it is older than any work of the program.
TEST(ScratchFolder, LeftoversGoOnADiskThatKeepsNoModesOrOwners) {
  for (const bool share : {false, true}) {
    SCOPED_TRACE(share ? "a share that shows every entry as nobody's" : "a stick that keeps no modes");
    TempFolder dir;
    fs::create_directory(dir / "backing");
    fs::create_directory(dir / "disk");
    const testing::ModeBlindDisk disk(dir / "backing", dir / "disk", share ? "0666" : "0644",
                                      share ? std::optional(testing::kShownAsAnotherUsers) : std::nullopt);
    if (!disk.mounted()) GTEST_SKIP() << "no bindfs, or no right to mount it";
    const fs::path left = dir / "disk" / ".harvo-scratch-K1l2D3";
    fs::create_directory(left);
    testing::write_file(left / "copy.db", "part of a copy");
    struct stat st {};
    ASSERT_EQ(::stat(left.c_str(), &st), 0);
    ASSERT_NE(st.st_mode & 077, 0u);
    ASSERT_TRUE(testing::date_back_past_longest_work(left));
    ScratchFolder::remove_left_in(dir / "disk");
    EXPECT_EQ(names_in(dir / "disk"), std::vector<std::string>{});
  }
}

// On a share that shows every entry as one owner's (nobody's, here), a folder under a scratch
// folder's name and the file a start makes beside it to judge it show the same owner, whoever made
// them, and a leftover of ours there goes once it is old. A disk mounted at such a name (another
// user's, say) may show that owner too, but it lies on a disk of its own: it was never a folder of
// ours, and what it holds stays, however old.
TEST(ScratchFolder, ADiskMountedUnderItsNameOnAShareIsNeverEmptied) {
  TempFolder dir;
  fs::create_directory(dir / "backing");
  fs::create_directory(dir / "share");
  const testing::ModeBlindDisk share(dir / "backing", dir / "share", "0666", testing::kShownAsAnotherUsers);
  if (!share.mounted()) GTEST_SKIP() << "no bindfs, or no right to mount it";
  const fs::path ours = dir / "share" / ".harvo-scratch-O1u2R3";
  const fs::path mounted = dir / "share" / ".harvo-scratch-D1s2K3";
  for (const fs::path& folder : {ours, mounted}) fs::create_directory(folder);
  const testing::SmallDisk disk(mounted, 1 << 16, 0,
                                "uid=" + std::to_string(testing::kAnotherUser) +
                                    ",gid=" + std::to_string(testing::kAnotherGroup) + ",mode=0700");
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a disk there";
  for (const fs::path& folder : {ours, mounted}) {
    testing::write_file(folder / "copy.db", "left");
    ASSERT_TRUE(testing::date_back_past_longest_work(folder));
  }
  struct stat st {};
  ASSERT_EQ(::stat(mounted.c_str(), &st), 0);
  ASSERT_EQ(st.st_uid, testing::kAnotherUser);

  ScratchFolder::remove_left_in(dir / "share");
  EXPECT_EQ(names_in(mounted), std::vector<std::string>{"copy.db"});
  EXPECT_EQ(names_in(dir / "share"), std::vector<std::string>{".harvo-scratch-D1s2K3"});
}

// The folder in which a scratch folder is made, and what another user puts in its place there.
fs::path swap_folder;
bool swap_in_another_users;

// Moves the folder just made away and makes one under its name: another user's, or one that anyone
// may enter. Runs within an open, so it opens nothing itself.
void put_another_folder_in_place(const char* name) {
  const fs::path made = swap_folder / name;
  ASSERT_EQ(::rename(made.c_str(), (swap_folder / "moved").c_str()), 0);
  ASSERT_EQ(::mkdir(made.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(made.c_str(), 0777), 0);
  if (swap_in_another_users) {
    ASSERT_EQ(::chown(made.c_str(), testing::kAnotherUser, testing::kAnotherGroup), 0);
    ASSERT_EQ(::chmod(made.c_str(), 0700), 0);
  }
}

// The moment after a scratch folder is made and before it is opened, another user of the folder
// moves it away and makes a folder under its name: one of their own, or one that anyone may enter.
// That folder is never taken for the scratch folder nor written in; another is made, this user's
// alone. Where the tests do not run as root, only the second can be made.
TEST(SwappedScratchFolder, AFolderPutInItsPlaceIsNeverTaken) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  for (const bool another_users : {false, true}) {
    if (another_users && !testing::may_act_as_another_user()) continue;
    SCOPED_TRACE(another_users ? "another user's folder" : "a folder anyone may enter");
    TempFolder dir;
    swap_folder = dir.path();
    swap_in_another_users = another_users;
    std::string swapped;
    {
      const testing::BeforeOpening swap(".harvo-scratch-", put_another_folder_in_place);
      auto scratch = ScratchFolder::make(dir.path());
      ASSERT_TRUE(scratch);
      testing::write_file(scratch->path() / "copy.db", "ours");
      for (const std::string& name : names_in(dir.path())) {
        if (name != "moved" && name != scratch->name()) swapped = name;
      }
      ASSERT_TRUE(is_scratch_folder_name(swapped));
      struct stat st {};
      ASSERT_EQ(::lstat((dir / scratch->name()).c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, ::geteuid());
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_EQ(names_in(dir / swapped), std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::is_directory(dir / swapped));
    EXPECT_EQ(names_in(dir / swapped), std::vector<std::string>{});
  }
}

// Puts a file in the folder just made. Runs within an open, so it opens nothing itself.
void put_a_file_in(const char* name) {
  ASSERT_EQ(::mknod((swap_folder / name / "theirs").c_str(), S_IFREG | 0600, 0), 0);
}

// The moment after a scratch folder is made and before it is opened, someone puts a file in it. A
// folder that holds anything is never taken, on a disk that keeps owners or on a share that shows
// every entry as another user's, and never emptied; another is made, and goes.
TEST(SwappedScratchFolder, AFolderThatHoldsAnythingIsNeverTaken) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  for (const bool share : {false, true}) {
    SCOPED_TRACE(share ? "a share that shows every entry as nobody's" : "a disk that keeps owners");
    TempFolder dir;
    std::optional<testing::ModeBlindDisk> disk;
    swap_folder = dir.path();
    if (share) {
      fs::create_directory(dir / "backing");
      fs::create_directory(dir / "share");
      disk.emplace(dir / "backing", dir / "share", "0666", testing::kShownAsAnotherUsers);
      if (!disk->mounted()) GTEST_SKIP() << "no bindfs, or no right to mount it";
      swap_folder = dir / "share";
    }
    std::string filled;
    {
      const testing::BeforeOpening put(".harvo-scratch-", put_a_file_in);
      auto scratch = ScratchFolder::make(swap_folder);
      ASSERT_TRUE(scratch) << scratch.error().message;
      for (const std::string& name : names_in(swap_folder)) {
        if (name != scratch->name()) filled = name;
      }
      ASSERT_TRUE(is_scratch_folder_name(filled));
      EXPECT_EQ(names_in(scratch->path()), std::vector<std::string>{});
    }
    EXPECT_EQ(names_in(swap_folder), std::vector<std::string>{filled});
    EXPECT_EQ(names_in(swap_folder / filled), std::vector<std::string>{"theirs"});
  }
}

TEST(ScratchFolder, OnlyItsOwnNamesAreKnownAsLeftovers) {
  for (const auto& [name, ours] : std::initializer_list<std::pair<std::string, bool>>{
           {".harvo-scratch-a1B2c3", true},
           {".harvo-scratch-", false},
           {".harvo-scratch-a1B2c", false},
           {".harvo-scratch-a1B2c3d", false},
           {".harvo-scratch-a1B2c.", false},
           {"harvo-scratch-a1B2c3", false},
           {".harvo-writing-a1B2c3", false},
       }) {
    EXPECT_EQ(is_scratch_folder_name(name), ours) << name;
  }
}

}  // namespace
}  // namespace harvo::files
