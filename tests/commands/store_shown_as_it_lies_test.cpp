// A store that start-up could read but not write, here on a disk mounted read-only as a
// write-protected stick is, is the store the commands work on: every view reads it and a copy saved
// elsewhere holds it, while every change to it, a restore and company mode's included, is refused in
// the words of why it cannot be written, and none of its files changes.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "commands/read_only_refusals.hpp"
#include "commands/store_commands_fixture.hpp"
#include "db/child_process.hpp"
#include "db/log_files.hpp"
#include "db/store_files.hpp"
#include "files/read_only_mount.hpp"
#include "files/scratch_folder.hpp"
#include "files/small_disk.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::path_arg;
using testing::StartedProgram;

const std::string kNotWritable = testing::kReadOnlyRefusals.at("not_writable");

// The bytes of the store and of its log files, by name; a file that is not there is not listed.
std::map<std::string, std::string> store_files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const fs::path& p : {dir / "shift.db", db::wal_path(dir / "shift.db"), db::shm_path(dir / "shift.db")}) {
    if (fs::exists(p)) out[p.filename().string()] = testing::read_file(p);
  }
  return out;
}

// A shop of three, started as the program starts, stopped, and its data folder then mounted
// read-only for the next start.
class StoreShownAsItLies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.conn().exec("INSERT INTO staff (name) VALUES ('一'), ('二'), ('三')"));
    ASSERT_EQ(p.call("store_read_only"), R"({"ok":false})");
  }

  // The data folder read-only from now on; nothing when this system may not mount it so. `before`
  // runs between the end of the program and its next start.
  bool read_only_from_now(const std::function<void()>& before = [] {}) {
    p.stop();
    bytes = store_files(p.dir());
    mount.emplace(p.dir());
    if (!mount->read_only()) return false;
    before();
    p.restart();
    return true;
  }

  // The data folder read-only, and a small disk of its own as the system's temporary folder, where
  // the store is read from, which `fill` fills before the next start; false where this system may
  // not mount them.
  bool read_only_with_small_temporary_folder(const std::function<void()>& fill) {
    bool made = false;
    const bool mounted = read_only_from_now([&] {
      disk.emplace(temporary.path(), 1 << 20);
      made = disk->mounted();
      if (!made) return;
      at.emplace(temporary.path());
      fill();
    });
    return mounted && made;
  }

  StartedProgram p;
  testing::TempFolder saves;
  std::map<std::string, std::string> bytes;
  std::optional<testing::ReadOnlyMount> mount;
  testing::TempFolder temporary;
  std::optional<testing::SmallDisk> disk;
  std::optional<testing::TemporaryFolderAt> at;
};

TEST_F(StoreShownAsItLies, EveryViewAndCopyReadsItAndEveryChangeIsRefusedInItsWords) {
  ASSERT_EQ(p.call("make_backup", path_arg(saves / "earlier.hrvbk")), R"({"ok":null})");
  ASSERT_TRUE(p.conn().exec("INSERT INTO staff (name) VALUES ('四')"));
  if (!read_only_from_now()) GTEST_SKIP() << "no right to mount the data folder read-only";

  EXPECT_EQ(p.call("startup_trouble"), R"({"ok":"readonly"})");
  EXPECT_EQ(p.call("startup_trouble_cause"), R"({"ok":"not_writable"})");
  EXPECT_EQ(p.call("store_read_only"), R"({"ok":true})");
  const std::string staff = p.call("list_staff", R"({"includeRetired":false})");
  for (const char* name : {"一", "二", "三", "四"}) EXPECT_NE(staff.find(name), std::string::npos) << name;
  // The store list is read from a registry that takes no writes either.
  EXPECT_TRUE(p.call("list_store_profiles").starts_with(R"({"ok":{"activeId":1,)")) << p.call("list_store_profiles");

  // A copy saved elsewhere is the store's, not the empty stand-in's.
  ASSERT_EQ(p.call("make_backup", path_arg(saves / "now.hrvbk")), R"({"ok":null})");
  EXPECT_EQ(testing::query_text(saves / "now.hrvbk", "SELECT group_concat(name, ',') FROM staff"), "一,二,三,四");

  const std::string refused = R"({"err":")" + kNotWritable + R"(","kind":"place"})";
  EXPECT_EQ(p.answer("add_role", R"({"name":"レジ"})"), refused);
  EXPECT_EQ(p.answer("set_setup_step", R"({"step":1})"), refused);
  // A restore would replace the store: refused before the copy is even read.
  EXPECT_EQ(p.answer("restore_backup", path_arg(saves / "earlier.hrvbk")), refused);
  // Company mode would be saved in this very store.
  EXPECT_EQ(p.answer("company_enable"), refused);
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":false}})");

  // Refused writes change nothing: the four are still shown, and the files are as they were.
  EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff"), 4);
  EXPECT_EQ(p.call("startup_trouble"), R"({"ok":"readonly"})");
  p.stop();
  EXPECT_TRUE(store_files(p.dir()) == bytes);
}

// Company mode on such a store shows its document, and refuses its edits as any other change.
TEST_F(StoreShownAsItLies, CompanyModeShowsItsDocumentAndRefusesItsEdits) {
  ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
  ASSERT_TRUE(p.call("company_command",
                     R"({"op":"add_store","year":2026,"month":4,"revision":1,"payload":{"name":"駅前","templateId":1}})")
                  .starts_with(R"({"ok":)"));
  if (!read_only_from_now()) GTEST_SKIP() << "no right to mount the data folder read-only";

  EXPECT_EQ(p.call("startup_trouble_cause"), R"({"ok":"not_writable"})");
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":true}})");
  const std::string view = p.call("company_command", R"({"op":"snapshot","year":2026,"month":4,"payload":null})");
  ASSERT_TRUE(view.starts_with(R"({"ok":)")) << view;
  EXPECT_NE(view.find("駅前"), std::string::npos);

  const std::string refused = R"({"err":")" + kNotWritable + R"("})";
  EXPECT_EQ(p.call("company_command",
                   R"({"op":"add_store","year":2026,"month":4,"revision":2,"payload":{"name":"北口","templateId":1}})"),
            refused);
  // A single-store method the company runs on its copy of a member store.
  EXPECT_EQ(p.call("company_command", R"({"op":"config","year":2026,"month":4,"revision":2,)"
                                      R"("payload":{"storeId":1,"method":"add_role","args":{"name":"レジ"}}})"),
            refused);
  EXPECT_EQ(p.call("company_command", R"({"op":"snapshot","year":2026,"month":4,"payload":null})"), view);
  p.stop();
  EXPECT_TRUE(store_files(p.dir()) == bytes);
}

// Where the temporary folder has no room for the copy the store is read from, the store is not
// shown, and the empty screen that stands in for it saves nothing that closing would lose: every
// change is refused, told by that cause.
TEST_F(StoreShownAsItLies, WithNoRoomToReadItInTheCauseIsToldAndNothingIsSaved) {
  if (!read_only_with_small_temporary_folder([&] { testing::fill_disk(temporary / "ballast"); })) {
    GTEST_SKIP() << "no right to mount a disk";
  }
  EXPECT_EQ(p.call("startup_trouble"), R"({"ok":"readonly"})");
  EXPECT_EQ(p.call("startup_trouble_cause"), R"({"ok":"temporary_full"})");
  EXPECT_EQ(p.call("store_read_only"), R"({"ok":false})");
  EXPECT_EQ(p.call("list_staff", R"({"includeRetired":false})").find("一"), std::string::npos);
  const std::string refused = testing::read_only_refusal("temporary_full");
  EXPECT_EQ(p.answer("add_role", R"({"name":"レジ"})"), refused);
  EXPECT_EQ(p.answer("set_setup_step", R"({"step":1})"), refused);
  // A copy saved elsewhere would hold the empty screen's nothing: none is made.
  EXPECT_EQ(p.call("make_backup", path_arg(saves / "copy.hrvbk")),
            R"({"err":"店のデータのファイルを読めないため、控えを作れませんでした。"})");
  EXPECT_FALSE(fs::exists(saves / "copy.hrvbk"));
  p.stop();
  EXPECT_TRUE(store_files(p.dir()) == bytes);
}

// What a start that was killed left in the temporary folder goes before the next start reads the
// store there: its room is the next start's.
TEST_F(StoreShownAsItLies, CopiesLeftByAKilledStartGoBeforeTheStoreIsRead) {
  // A start killed while its copy filled the temporary folder.
  const auto killed_while_copying = [&] {
    EXPECT_TRUE(testing::killed_in_child([&] {
      auto left = files::ScratchFolder::make(temporary.path());
      if (!left) return;
      testing::fill_disk(left->path() / "copy.db");
      std::raise(SIGKILL);
    }));
  };
  if (!read_only_with_small_temporary_folder(killed_while_copying)) GTEST_SKIP() << "no right to mount a disk";
  EXPECT_EQ(p.call("startup_trouble_cause"), R"({"ok":"not_writable"})");
  EXPECT_EQ(p.call("store_read_only"), R"({"ok":true})");
  EXPECT_NE(p.call("list_staff", R"({"includeRetired":false})").find("一"), std::string::npos);
  // The copy read is gone too, once read.
  EXPECT_EQ(testing::names_in(temporary.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace harvo::commands
