// Every save to a place the user chose (a copy of the store, each export) is written one way, and
// keeps what each of them kept before: whole or nothing on a full disk, a path as long as the
// system takes, room needed nowhere but where it goes, any disk a user plugs in; and a place that
// cannot take it is told as a copy of the store tells it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/save_calls.hpp"
#include "db/store_files.hpp"
#include "files/dropping_share.hpp"
#include "files/mode_blind_disk.hpp"
#include "files/read_only_mount.hpp"
#include "files/small_disk.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::answered_ok;
using testing::names_in;
using testing::read_file;
using Names = std::vector<std::string>;

constexpr const char* kDiskFull =
    R"({"err":"パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。"})";
constexpr std::string_view kEarlier = "the user's earlier file";

using SavePlaces = testing::SavingProgram;

// A disk that fills up, before a save or part-way through it: the save says the disk is full, the
// file that was there stays as it was, and nothing is left beside it. A save that fits is whole.
TEST_F(SavePlaces, AFullDiskKeepsTheEarlierFileAndLeavesNothing) {
  for (const bool filled : {true, false}) {
    SCOPED_TRACE(filled ? "a disk with no room" : "a disk of 16 KiB");
    const fs::path stick = user / (filled ? "filled" : "small");
    fs::create_directory(stick);
    testing::SmallDisk disk(stick, filled ? 256 * 1024 : 16 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
    const fs::path chosen = stick / "月.csv";
    testing::write_file(chosen, std::string(kEarlier));
    if (filled) testing::fill_disk(stick / "ballast");
    int full = 0;
    for (const testing::SaveCall& save : every_save(chosen.string())) {
      const std::string reply = p.call(save.command, save.args);
      if (filled || !answered_ok(reply)) {
        EXPECT_EQ(reply, kDiskFull) << save.command;
        EXPECT_TRUE(read_file(chosen) == kEarlier) << save.command;
        ++full;
      } else {
        EXPECT_TRUE(read_file(chosen).starts_with(save.begins)) << save.command;
        testing::write_file(chosen, std::string(kEarlier));
      }
      EXPECT_EQ(names_in(stick), filled ? (Names{"ballast", "月.csv"}) : Names{"月.csv"}) << save.command;
    }
    // The copy of the store and the pictures never fit in 16 KiB.
    EXPECT_GE(full, filled ? 6 : 3);
  }
}

// Removes a folder however deep, reaching each level through the one above it.
void remove_deep(int parent, const std::string& name) {
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd/" + std::to_string(fd))) {
      const std::string inner = entry.path().filename().string();
      if (::unlinkat(fd, inner.c_str(), 0) != 0) remove_deep(fd, inner);
    }
    ::close(fd);
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// A folder whose path runs past `bytes`, long Japanese names on the way, made level by level.
fs::path deep_folder(const fs::path& top, std::size_t bytes) {
  fs::create_directory(top);
  fs::path deep = top;
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string name = "店のデータを置いている長い名前のフォルダ";
  while (fd >= 0 && deep.native().size() < bytes) {
    ::mkdirat(fd, name.c_str(), 0755);
    const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = inner;
    deep /= name;
  }
  if (fd >= 0) ::close(fd);
  return deep;
}

// A folder as deep as a path of some thousands of bytes takes every save as any other; one past the
// system's limit on a path takes none, and each save says so as a copy of the store does, not that
// the user should wait and try again. Nothing is made there.
TEST_F(SavePlaces, APathAsLongAsTheSystemTakesServesAndOnePastItIsToldAsAPlace) {
  const fs::path long_path = deep_folder(user / "長い", 3200);
  const fs::path too_long = deep_folder(user / "長すぎる", PATH_MAX);
  for (const testing::SaveCall& save : every_save((long_path / "月.csv").string())) {
    EXPECT_TRUE(answered_ok(p.call(save.command, save.args))) << save.command;
    EXPECT_TRUE(read_file(long_path / "月.csv").starts_with(save.begins)) << save.command;
  }
  EXPECT_EQ(names_in(long_path), Names{"月.csv"});
  for (const testing::SaveCall& save : every_save((too_long / "月.csv").string())) {
    EXPECT_EQ(p.call(save.command, save.args), testing::kSaveThereReply) << save.command;
  }
  const int top = ::open(user.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  remove_deep(top, "長い");
  remove_deep(top, "長すぎる");
  ::close(top);
  EXPECT_EQ(names_in(user.path()), Names{"template.csv"});
}

// A share whose connection dropped takes no save until it is connected again: each save says so,
// not that another place be chosen, and once the share is back each goes where it was asked to.
TEST_F(SavePlaces, AShareWhoseConnectionDroppedIsToBeConnectedAgain) {
  testing::TempFolder server;
  fs::create_directory(user / "share");
  testing::DroppingShare share(server.path(), user / "share");
  if (!share.connected()) GTEST_SKIP() << "needs bindfs and the right to mount";
  share.drop();
  const fs::path chosen = user / "share" / "月.csv";
  for (const testing::SaveCall& save : every_save(chosen.string())) {
    EXPECT_EQ(p.call(save.command, save.args),
              R"({"err":"選んだ場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。)"
              R"(その場所をつないでから、もう一度お試しください。"})")
        << save.command;
  }
  ASSERT_TRUE(share.reconnect());
  for (const testing::SaveCall& save : every_save(chosen.string())) {
    EXPECT_TRUE(answered_ok(p.call(save.command, save.args))) << save.command;
    EXPECT_TRUE(read_file(chosen).starts_with(save.begins)) << save.command;
  }
  EXPECT_EQ(names_in(server.path()), Names{"月.csv"});
}

// Every byte of a save is written once, on the disk it goes to: no room is needed on the data
// disk, which here cannot be written at all, nor in a temporary folder, which here is missing.
TEST_F(SavePlaces, ASaveNeedsRoomOnlyWhereItGoes) {
  const testing::TemporaryFolderAt missing(user / "no such folder");
  testing::ReadOnlyMount read_only(p.dir());
  if (!read_only.read_only()) GTEST_SKIP() << "no right to mount a folder read-only";
  for (const testing::SaveCall& save : every_save((user / "月.csv").string())) {
    EXPECT_TRUE(answered_ok(p.call(save.command, save.args))) << save.command;
    EXPECT_TRUE(read_file(user / "月.csv").starts_with(save.begins)) << save.command;
    EXPECT_EQ(names_in(user.path()), (Names{"template.csv", "月.csv"})) << save.command;
  }
}

// A stick formatted for other systems keeps no modes: every folder shows as its mount says (0755,
// or 0777 where it was mounted for everyone), so no folder there can be made private. A share
// mounted for everyone keeps no owners either: every entry shows as another user's (here nobody's),
// whoever made it. Every save there works, replacing what was there, with nothing left beside it.
TEST_F(SavePlaces, ADiskThatKeepsNoModesTakesEverySave) {
  const struct {
    const char* what;
    std::string file_mode;
    std::optional<testing::ShownOwner> owner;
  } disks[] = {
      {"a stick for its user", "0644", std::nullopt},
      {"a stick for everyone", "0666", std::nullopt},
      {"a share that shows every entry as nobody's", "0666", testing::kShownAsAnotherUsers},
  };
  for (const auto& d : disks) {
    SCOPED_TRACE(d.what);
    const fs::path backing = user / ("backing" + d.file_mode + (d.owner ? "-share" : ""));
    const fs::path stick = user / ("stick" + d.file_mode + (d.owner ? "-share" : ""));
    fs::create_directory(backing);
    fs::create_directory(stick);
    testing::ModeBlindDisk disk(backing, stick, d.file_mode, d.owner);
    if (!disk.mounted()) GTEST_SKIP() << "no bindfs, or no right to mount it";
    ASSERT_EQ(::mkdir((stick / "probe").c_str(), 0700), 0);
    struct stat made {};
    ASSERT_EQ(::stat((stick / "probe").c_str(), &made), 0);
    EXPECT_NE(made.st_mode & S_IROTH, 0u);
    EXPECT_EQ(made.st_uid, d.owner ? d.owner->user : ::geteuid());
    fs::remove(stick / "probe");
    const fs::path chosen = stick / "月.csv";
    testing::write_file(chosen, std::string(kEarlier));
    for (const testing::SaveCall& save : every_save(chosen.string())) {
      EXPECT_TRUE(answered_ok(p.call(save.command, save.args))) << save.command;
      EXPECT_TRUE(read_file(chosen).starts_with(save.begins)) << save.command;
      EXPECT_EQ(names_in(stick), Names{"月.csv"}) << save.command;
    }
  }
}

// A share that shows every entry as another user's has room for a folder but not for one file
// more: each save says the disk is full, and no folder that a save made stays on the share.
TEST_F(SavePlaces, AFullShareIsToldFullAndKeepsNoFolderOfASave) {
  const fs::path backing = user / "backing";
  const fs::path share = user / "share";
  fs::create_directory(backing);
  fs::create_directory(share);
  testing::SmallDisk room(backing, 1 << 20, 16);
  if (!room.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  testing::ModeBlindDisk disk(backing, share, "0666", testing::kShownAsAnotherUsers);
  if (!disk.mounted()) GTEST_SKIP() << "no bindfs, or no right to mount it";
  const fs::path chosen = share / "月.csv";
  testing::write_file(chosen, std::string(kEarlier));
  // Every entry the disk may hold, less one: a folder takes it, and a file in it finds none.
  Names ballast;
  for (int n = 0;; ++n) {
    const std::string name = "ballast" + std::to_string(n);
    if (::mknod((backing / name).c_str(), S_IFREG | 0600, 0) != 0) break;
    ballast.push_back(name);
  }
  ASSERT_FALSE(ballast.empty());
  fs::remove(backing / ballast.back());
  ballast.pop_back();
  Names expected = ballast;
  expected.push_back("月.csv");
  std::sort(expected.begin(), expected.end());
  for (const testing::SaveCall& save : every_save(chosen.string())) {
    EXPECT_EQ(p.call(save.command, save.args), kDiskFull) << save.command;
    EXPECT_TRUE(read_file(chosen) == kEarlier) << save.command;
    EXPECT_EQ(names_in(share), expected) << save.command;
  }
}

}  // namespace
}  // namespace harvo::commands
