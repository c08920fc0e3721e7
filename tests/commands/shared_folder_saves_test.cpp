// Saves into a folder that other users of the machine share: a copy of the store and every export
// go to the file the user chose, and only there, whatever another user does to the names in that
// folder; a link that another user put at the chosen name is followed only where the system would
// follow it. Each command answers "ok" only when the chosen name holds what it wrote.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/save_calls.hpp"
#include "db/store_files.hpp"
#include "files/another_user.hpp"
#include "files/pending_file.hpp"
#include "files/scratch_folder.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::kAnotherGroup;
using testing::kAnotherUser;
using testing::answered_ok;
using testing::names_in;
using testing::read_file;

constexpr std::string_view kTheirs = "the other user's own";

// A folder made as root and given to `owner`, with `mode` (sticky bit included).
fs::path folder_of(const fs::path& at, uid_t owner, mode_t mode) {
  fs::create_directory(at);
  EXPECT_EQ(::chown(at.c_str(), owner, owner == 0 ? 0 : kAnotherGroup), 0);
  EXPECT_EQ(::chmod(at.c_str(), mode), 0);
  return at;
}

// A file of the other user's, as they wrote it.
void their_file(const fs::path& at) {
  testing::write_file(at, std::string(kTheirs));
  EXPECT_EQ(::chown(at.c_str(), kAnotherUser, kAnotherGroup), 0);
}

using SharedFolderSaves = testing::SavingProgram;

// In a shared folder of the system's kind (root's, sticky, everyone may write), another user puts
// a link at the name the user is about to save to, leading to a file of their own. The system
// follows such a link only when it is the follower's or the folder's owner's; so does every save,
// and a save that does not follow it says so and leaves their file as it was. Elsewhere (a folder
// that is not sticky, a link of the user's own, or of the folder's owner) the link is followed
// and the file it leads to replaced, as the user asked; so is one in a sticky folder that not
// everyone may write in. A link that stands for a folder on the way to the chosen name is judged
// the same way, against the folder it stands in.
TEST_F(SharedFolderSaves, ALinkIsFollowedOnlyWhereTheSystemFollowsIt) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "acting as another user needs root";
  fs::permissions(user.path(), fs::perms(0755));  // others may pass through to the folders below
  const fs::path their_folder = folder_of(user / "theirs", kAnotherUser, 0755);
  const fs::path shared = folder_of(user / "共有", 0, 01777);
  const fs::path shared_too = folder_of(user / "共有その2", 0, 01777);
  const fs::path their_shared = folder_of(user / "あの人の共有", kAnotherUser, 01777);
  const fs::path open = folder_of(user / "だれでも", 0, 0777);
  const fs::path group_only = folder_of(user / "グループだけ", 0, 01775);
  using Plant = std::function<void(const fs::path& to, const fs::path& link)>;
  const Plant theirs = [](const fs::path& to, const fs::path& link) {
    ASSERT_TRUE(testing::as_another_user([&] { return ::symlink(to.c_str(), link.c_str()) == 0; }));
  };
  const Plant own = [](const fs::path& to, const fs::path& link) { fs::create_symlink(to, link); };
  // Where the other user may not make a link, one of theirs all the same.
  const Plant given = [&](const fs::path& to, const fs::path& link) {
    own(to, link);
    ASSERT_EQ(::lchown(link.c_str(), kAnotherUser, kAnotherGroup), 0);
  };
  const Plant own_to_theirs = [&](const fs::path& to, const fs::path& link) {
    theirs(to, shared_too / "次.csv");
    own(shared_too / "次.csv", link);
  };
  struct Case {
    const char* what;
    fs::path link;
    const Plant& plant;
    bool followed;
    // The link leads to a folder of theirs, on the way to the name chosen in it.
    bool on_the_way = false;
  } cases[] = {
      {"their link in root's shared folder", shared / "月.csv", theirs, false},
      {"their link in their own shared folder", their_shared / "月.csv", theirs, true},
      {"the user's own link in root's shared folder", shared / "自分の.csv", own, true},
      {"their link in a folder that is not sticky", open / "月.csv", theirs, true},
      {"their link in a sticky folder that only its group may write", group_only / "月.csv", given, true},
      {"the user's link to their link in a shared folder", shared / "二段.csv", own_to_theirs, false},
      {"their link to a folder on the way, in root's shared folder", shared / "フォルダ", theirs, false, true},
      {"the user's own link to a folder on the way, in root's shared folder", shared / "自分のフォルダ", own, true,
       true},
      {"their link to a folder on the way, in a folder that is not sticky", open / "フォルダ", theirs, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const fs::path their = c.on_the_way ? folder_of(their_folder / std::to_string(n), kAnotherUser, 0755) / "月.csv"
                                        : their_folder / (std::to_string(n) + ".csv");
    their_file(their);
    ASSERT_NO_FATAL_FAILURE(c.plant(c.on_the_way ? their.parent_path() : their, c.link));
    const fs::path chosen = c.on_the_way ? c.link / "月.csv" : c.link;
    for (const testing::SaveCall& save : every_save(chosen.string())) {
      const std::string reply = p.call(save.command, save.args);
      if (c.followed) {
        EXPECT_TRUE(answered_ok(reply)) << save.command << " " << reply;
        EXPECT_TRUE(read_file(their).starts_with(save.begins)) << save.command;
      } else {
        EXPECT_EQ(reply, testing::kSaveThereReply) << save.command;
        EXPECT_TRUE(read_file(their) == kTheirs) << save.command;
      }
    }
    EXPECT_TRUE(fs::is_symlink(c.link));
  }
  // Only the links and their files: nothing of a save stays beside either.
  EXPECT_EQ(names_in(shared), (std::vector<std::string>{"フォルダ", "二段.csv", "月.csv", "自分の.csv", "自分のフォルダ"}));
  EXPECT_EQ(names_in(shared_too), std::vector<std::string>{"次.csv"});
  EXPECT_EQ(names_in(their_shared), std::vector<std::string>{"月.csv"});
  EXPECT_EQ(names_in(open), (std::vector<std::string>{"フォルダ", "月.csv"}));
  EXPECT_EQ(names_in(group_only), std::vector<std::string>{"月.csv"});
  EXPECT_EQ(names_in(their_folder),
            (std::vector<std::string>{"1.csv", "2.csv", "3.csv", "4.csv", "5.csv", "6.csv", "7", "8", "9"}));
  for (const char* folder : {"7", "8", "9"}) {
    EXPECT_EQ(names_in(their_folder / folder), std::vector<std::string>{"月.csv"}) << folder;
  }
  for (const char* kept : {"1.csv", "6.csv", "7/月.csv"}) {
    struct stat st {};
    ASSERT_EQ(::stat((their_folder / kept).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kAnotherUser) << kept;
  }
}

// In a folder everyone may write in that is not sticky, another user may rename what others make
// there. They watch for the names the program gives its own files and folders while it writes,
// move each away, put a link to a file or a folder of theirs under its name, and move it back, as
// fast as they can. Every save still answers "ok" only with the chosen name holding the file it
// wrote, whole, and nothing of any save lands in their folder or stays behind in the shared one.
TEST_F(SharedFolderSaves, ASaveGoesOnlyToTheFileChosenWhateverAnotherUserDoesToNames) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "acting as another user needs root";
  fs::permissions(user.path(), fs::perms(0755));
  const fs::path shared = folder_of(user / "共有", 0, 0777);
  const fs::path theirs = folder_of(user / "theirs", kAnotherUser, 0777);
  their_file(theirs / "file");
  const fs::path their_folder = folder_of(theirs / "folder", kAnotherUser, 0777);
  testing::AnotherUserAtWork other([&] {
    bool swapped = false;
    std::error_code ec;
    for (fs::directory_iterator it(shared, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const bool folder = files::is_scratch_folder_name(name);
      if (!folder && !files::is_pending_file_name(name)) continue;
      const fs::path at = shared / name;
      const fs::path away = shared / ("away-" + name);
      if (::rename(at.c_str(), away.c_str()) != 0) continue;
      swapped = ::symlink((folder ? their_folder : theirs / "file").c_str(), at.c_str()) == 0 || swapped;
      ::usleep(50);
      ::unlink(at.c_str());
      ::rename(away.c_str(), at.c_str());
    }
    return swapped;
  });
  ASSERT_TRUE(other.started());
  constexpr int kRounds = 12;
  int saved = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path chosen = shared / ("月" + std::to_string(round) + ".csv");
    for (const testing::SaveCall& save : every_save(chosen.string())) {
      const std::string reply = p.call(save.command, save.args);
      EXPECT_TRUE(answered_ok(reply)) << save.command << " " << reply;
      if (!answered_ok(reply)) continue;
      ++saved;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(chosen))) << save.command;
      EXPECT_TRUE(read_file(chosen).starts_with(save.begins)) << save.command;
    }
  }
  other.stop();
  const long swaps = other.done();
  std::printf("%ld swaps, %d saves answered ok\n", swaps, saved);
  EXPECT_GT(swaps, kRounds);
  EXPECT_TRUE(read_file(theirs / "file") == kTheirs);
  EXPECT_EQ(names_in(their_folder), std::vector<std::string>{});
  // What a swap leaves is at most an emptied folder of ours that was moved away when it went.
  for (const std::string& name : names_in(shared)) {
    if (name.starts_with("月")) continue;
    EXPECT_TRUE(files::is_scratch_folder_name(name)) << name;
    EXPECT_EQ(names_in(shared / name), std::vector<std::string>{}) << name;
  }
}

}  // namespace
}  // namespace harvo::commands
