// What a command answers when the store's own place refuses it (the data folder, the store list, a
// store's folder, none of which the user chose): why, in the words of its cause, with the one thing
// that ends it. A restart mends none of these causes, and none of them asks for one. Beside each
// refusal, the same command where the place takes it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "db/profiles.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "files/bindfs_mount.hpp"
#include "files/read_only_mount.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::path_arg;
using testing::StartedProgram;

const std::string kReadOnly =
    R"({"err":"店のデータを置いている場所が書き込めない場所のため、書き込めませんでした。書き込めるディスクや)"
    R"(フォルダーにしてから、このソフトを閉じて、もう一度開いてください。","kind":"place"})";
const std::string kDenied =
    R"({"err":"店のデータを置いている場所に書き込む許可がないため、書き込めませんでした。店のデータとその)"
    R"(フォルダーを読み書きできるようにしてから、このソフトを閉じて、もう一度開いてください。","kind":"place"})";
const std::string kOpensToOthers =
    R"({"err":"店のデータを置いている場所では、新しく作るファイルが、いまの店のデータより多くの人に読める)"
    R"(ファイルになってしまうため、書き込みませんでした。その場所（共有フォルダーなど）の設定で、新しいファイルを)"
    R"(ほかの人が読めないようにしてから（わからなければ、パソコンを管理している人に頼んでください）、)"
    R"(もう一度お試しください。","kind":"refused"})";
const std::string kOk = R"({"ok":null})";

// A shop of 本店 and 二号店, stopped.
void two_stores(StartedProgram& p) {
  ASSERT_TRUE(p.conn().exec("UPDATE store SET name = '本店'"));
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
  p.stop();
}

// One command asked of a shop laid out by `make` (answering what must last as long as the case, or
// nothing where this system cannot make it), with its answer.
struct Case {
  const char* what;
  std::function<std::optional<std::shared_ptr<void>>(StartedProgram&, bool refusing)> make;
  const char* command;
  std::string args;
  std::string refused;
};

std::optional<std::shared_ptr<void>> read_only(const fs::path& folder) {
  auto mount = std::make_shared<testing::ReadOnlyMount>(folder);
  if (!mount->read_only()) return std::nullopt;
  return std::shared_ptr<void>(mount);
}

const std::shared_ptr<void> kNothingHeld;

// The data folder on a read-only stick that holds the store but no store list.
std::optional<std::shared_ptr<void>> stick_without_store_list(StartedProgram& p, bool refusing) {
  p.stop();
  if (!refusing) return kNothingHeld;
  fs::remove(p.dir() / "stores.sqlite");
  return read_only(p.dir());
}

TEST(PlaceRefusalWords, EachRefusalOfTheStoresPlaceNamesItsCause) {
  const std::vector<Case> cases = {
      // The line under the tabs, on every tab, where the store list was never made on the stick.
      {"the store list of a read-only stick that has none", stick_without_store_list, "list_store_profiles", "{}",
       kReadOnly},
      {"a store added on a read-only stick that has no store list", stick_without_store_list, "create_store_profile",
       R"({"name":"三号店"})", kReadOnly},
      {"a store added on a read-only stick",
       [](StartedProgram& p, bool refusing) -> std::optional<std::shared_ptr<void>> {
         p.stop();
         return refusing ? read_only(p.dir()) : kNothingHeld;
       },
       "create_store_profile", R"({"name":"三号店"})", kReadOnly},
      // Starting company mode copies each store first, in its own folder.
      {"company mode with the second store on a read-only stick on screen",
       [](StartedProgram& p, bool refusing) -> std::optional<std::shared_ptr<void>> {
         two_stores(p);
         std::optional<std::shared_ptr<void>> held = kNothingHeld;
         if (refusing) held = read_only(p.dir() / "stores" / "2");
         if (!held) return std::nullopt;
         p.restart();
         if (p.call("switch_store_profile", R"({"id":2})") != kOk) return std::nullopt;
         return held;
       },
       "company_enable", "{}", kReadOnly},
      // The second store on a disk of its own that takes writes, the data folder on one that takes
      // none: the store list cannot name the store the next start opens.
      {"a switch while the store list cannot be written",
       [](StartedProgram& p, bool refusing) -> std::optional<std::shared_ptr<void>> {
         two_stores(p);
         if (!refusing) return kNothingHeld;
         auto second = std::make_shared<testing::TempFolder>();
         fs::copy(p.dir() / "stores" / "2", second->path(), fs::copy_options::recursive);
         auto data = read_only(p.dir());
         if (!data) return std::nullopt;
         auto own_disk = std::make_shared<testing::BindMount>(second->path(), p.dir() / "stores" / "2");
         if (!own_disk->mounted()) return std::nullopt;
         // Undone in the order made: the second store's disk, then the data folder's.
         return std::shared_ptr<void>(
             std::make_shared<std::vector<std::shared_ptr<void>>>(std::vector<std::shared_ptr<void>>{own_disk, *data, second}));
       },
       "switch_store_profile", R"({"id":2})", kReadOnly},
  };
  std::string skipped;
  for (const Case& c : cases) {
    for (const bool refusing : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (refusing ? "" : ", where the place takes it"));
      StartedProgram p;
      const std::optional<std::shared_ptr<void>> held = c.make(p, refusing);
      if (!held) {
        skipped += std::string(" ") + c.what;
        continue;
      }
      p.restart();
      const std::string answer = p.answer(c.command, c.args);
      if (refusing) {
        EXPECT_EQ(answer, c.refused);
      } else {
        EXPECT_TRUE(answer.starts_with(R"({"ok":)")) << answer;
      }
      p.stop();
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "no right to mount a disk for:" << skipped;
}

// Another user's data folder, or one this user may not change: the store list is read, and a store
// added to it is refused in the words of the rights it lacks. Tried as an ordinary user, whose
// rights the system checks.
TEST(PlaceRefusalWords, AStoreAddedWithoutTheRightToWriteTheListSaysSo) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "needs the right to act as another user";
  for (const bool refusing : {true, false}) {
    SCOPED_TRACE(refusing ? "the store list and its folder read-only for this user" : "both writable");
    const auto answer = testing::text_as_another_user([&] {
      StartedProgram p;
      if (refusing) {
        fs::permissions(p.dir() / "stores.sqlite", fs::perms(0444));
        fs::permissions(p.dir(), fs::perms(0555));
      }
      std::string out = p.answer("list_store_profiles").substr(0, 6) + " " +
                        p.answer("create_store_profile", R"({"name":"二号店"})");
      fs::permissions(p.dir(), fs::perms(0755));
      return out;
    });
    EXPECT_EQ(answer, std::string(R"({"ok": )") + (refusing ? kDenied : R"({"ok":2})"));
  }
}

// A share whose rules give every new file a mode of their own, which lets others read it where the
// store kept them out: the restore's new store file is refused in the words of that place, the
// store left as it was. Over a store others may read already, the restore goes on.
TEST(PlaceRefusalWords, ARestoreWhoseNewFileOthersCouldReadSaysWhy) {
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no FUSE on this machine";
  testing::TempFolder source;
  testing::make_store_file(source / "saved.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
  for (const mode_t store_mode : {0600, 0644}) {
    SCOPED_TRACE(store_mode == 0600 ? "a store only its user may read" : "a store all may read");
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
    p.stop();
    // The data folder moved onto the share as it is.
    testing::TempFolder backing;
    for (const auto& entry : fs::directory_iterator(p.dir())) {
      fs::rename(entry.path(), backing / entry.path().filename());
    }
    fs::permissions(backing / "shift.db", fs::perms(store_mode));
    testing::BindfsMount share(backing.path(), p.dir(), "chmod-deny,create-with-perms=og+rX");
    if (!share.mounted()) GTEST_SKIP() << "no bindfs, or no right to mount it";
    p.restart();
    ASSERT_EQ(p.call("startup_trouble"), R"({"ok":null})");
    const std::string answer = p.answer("restore_backup", path_arg(source / "saved.hrvbk"));
    EXPECT_EQ(answer, store_mode == 0600 ? kOpensToOthers : kOk);
    EXPECT_EQ(testing::staff_named(p.conn(), "今の人"), store_mode == 0600 ? 1 : 0);
    p.stop();
  }
}

// The first start on an empty data folder that cannot be written runs on a stand-in, whose entries
// the set-up says are gone at the close: the shop's name saved there moves the set-up on, and
// makes no store list whose name would stand for a store that is not there. On a read-only stick,
// and as an ordinary user in a folder that user may not write. A store on disk gives the list its
// name.
TEST(PlaceRefusalWords, TheSetUpMovesOnOverTheStandInOfAnEmptyFolderThatCannotBeWritten) {
  const std::string shop =
      R"({"store":{"name":"本店","openWeekdays":127,"openFrom":600,"openTo":1320,"costLocked":false,)"
      R"("setupStep":0,"hasPin":false}})";
  enum class Folder { read_only_stick, not_this_users, writable };
  // The start's trouble, the two steps' answers, the name saved and the store list's, in one line.
  auto set_up = [&](Folder folder) -> std::string {
    std::optional<testing::ReadOnlyMount> stick;
    StartedProgram p([&](const fs::path& dir) {
      if (folder == Folder::read_only_stick) stick.emplace(dir);
      if (folder == Folder::not_this_users) fs::permissions(dir, fs::perms(0555));
    });
    if (stick && !stick->read_only()) return "not made";
    std::string out = p.call("startup_trouble") + " ";
    out += p.answer("save_store", shop) + " ";
    out += p.answer("set_setup_step", R"({"step":2})") + " ";
    out += p.conn().query_value<std::string>("SELECT name FROM store").value_or("?") + " ";
    auto listed = db::read_store_profiles(p.dir());
    out += listed ? listed->stores.front().name : std::string("(no list)");
    p.stop();
    if (folder == Folder::not_this_users) fs::permissions(p.dir(), fs::perms(0755));
    return out;
  };
  const std::string moved_on = R"( {"ok":null} {"ok":null} 本店 )";
  const std::string on_stick = set_up(Folder::read_only_stick);
  if (on_stick == "not made") GTEST_SKIP() << "no right to mount a disk";
  EXPECT_EQ(on_stick, R"({"ok":"readonly"})" + moved_on + "(no list)");
  EXPECT_EQ(set_up(Folder::writable), R"({"ok":null})" + moved_on + "本店");
  if (testing::may_act_as_another_user()) {
    EXPECT_EQ(testing::text_as_another_user([&] { return set_up(Folder::not_this_users); }),
              R"({"ok":"readonly"})" + moved_on + "(no list)");
  }
}

}  // namespace
}  // namespace harvo::commands
