// A store that may be read but not written is read from a private copy in the system's temporary
// folder. Where that folder cannot take the copy (not there, no folder, not to be written by this
// user, full), the store is not shown, and the empty screen that stands in for it saves nothing
// that closing would lose: every change is refused in the words of that folder, at a start and by
// a switch to such a store, and none of the store's files changes. A temporary folder that can be
// written shows the store as it lies.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/read_only_refusals.hpp"
#include "commands/store_commands_fixture.hpp"
#include "db/store_files.hpp"
#include "files/another_user.hpp"
#include "files/small_disk.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::StartedProgram;

// What the page reads of the store on screen, in one line: the trouble, its cause, whether it is
// the store itself, its people, and what three kinds of change answer.
std::string on_screen(StartedProgram& p) {
  return p.call("startup_trouble") + " " + p.call("startup_trouble_cause") + " " + p.call("store_read_only") + " [" +
         p.conn().query_value<std::string>("SELECT group_concat(name, ',') FROM staff").value_or("") + "] " +
         p.answer("add_role", R"({"name":"レジ"})") + " " + p.answer("set_setup_step", R"({"step":1})") + " " +
         p.answer("company_enable");
}

// The shop of 本店 (three people) and 二号店, as this user's, both files read-only for them; a start
// with `temporary` as the temporary folder, and a switch to 二号店 there. Answers the store on
// screen after the start and after the switch, and "changed" where a file of a store changed or one
// appeared beside it.
std::string start_and_switch(const fs::path& temporary) {
  StartedProgram p;
  EXPECT_TRUE(p.conn().exec("UPDATE store SET name = '本店'; INSERT INTO staff (name) VALUES ('一'), ('二'), ('三')"));
  EXPECT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
  p.stop();
  const std::vector<fs::path> folders = {p.dir(), p.dir() / "stores" / "2"};
  std::vector<std::map<std::string, std::string>> before;
  for (const fs::path& folder : folders) {
    fs::permissions(folder / "shift.db", fs::perms(0444));
    before.push_back(testing::folder_bytes(folder));
  }
  std::string out;
  {
    const testing::TemporaryFolderAt at(temporary);
    p.restart();
    out += on_screen(p) + "\n";
    const std::string switched = p.answer("switch_store_profile", R"({"id":2})");
    out += switched == R"({"ok":null})" ? on_screen(p) : switched;
    p.stop();
  }
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (testing::folder_bytes(folders[i]) != before[i]) out += "\nchanged " + folders[i].filename().string();
  }
  return out;
}

// The empty stand-in of a store that could not be read for `cause`: every change refused in its
// words, and a switch to another such store refused in them too, the stand-in left on screen.
std::string refused(const std::string& cause) {
  const std::string refusal = testing::read_only_refusal(cause);
  const std::string stand_in = R"({"ok":"readonly"} {"ok":")" + cause + R"("} {"ok":false} [] )" + refusal + " " +
                               refusal + " " + refusal;
  return stand_in + "\n" + refusal;
}

// The store itself, shown as it lies because this user may not write it: its people, every change
// refused in the words of that cause.
std::string shown(const std::string& people) {
  const std::string refusal = testing::read_only_refusal("rights");
  return R"({"ok":"readonly"} {"ok":"rights"} {"ok":true} [)" + people + "] " + refusal + " " + refusal + " " + refusal;
}

TEST(TemporaryFolder, OneThatCannotTakeTheStoresCopyRefusesEveryChangeInItsWords) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "needs the right to act as another user";
  testing::TempFolder root;
  fs::permissions(root.path(), fs::perms(0755));
  struct Case {
    const char* what;
    // Lays out the temporary folder at the path given, as root; answers what must last as long
    // as the case, or nothing where this system cannot make it.
    std::function<std::optional<std::shared_ptr<void>>(const fs::path&)> make;
    std::string expected;
  };
  const auto made = [] { return std::optional<std::shared_ptr<void>>(std::shared_ptr<void>()); };
  const std::vector<Case> cases = {
      {"a temporary folder this user may write in",
       [&](const fs::path& at) {
         fs::create_directory(at);
         EXPECT_EQ(::chown(at.c_str(), testing::kAnotherUser, testing::kAnotherGroup), 0);
         return made();
       },
       shown("一,二,三") + "\n" + shown("")},
      {"no temporary folder there", [&](const fs::path&) { return made(); }, refused("temporary_unusable")},
      {"a file where the temporary folder is named",
       [&](const fs::path& at) {
         testing::write_file(at, "not a folder");
         return made();
       },
       refused("temporary_unusable")},
      {"a temporary folder this user may not write in",
       [&](const fs::path& at) {
         fs::create_directory(at);  // root's, as the tests run
         return made();
       },
       refused("temporary_unusable")},
      {"a full temporary folder",
       [&](const fs::path& at) -> std::optional<std::shared_ptr<void>> {
         fs::create_directory(at);
         auto disk = std::make_shared<testing::SmallDisk>(at, 1 << 20);
         if (!disk->mounted()) return std::nullopt;
         testing::fill_disk(at / "ballast");
         return disk;
       },
       refused("temporary_full")},
  };
  std::string skipped;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path temporary = root / ("temporary-" + std::to_string(++n));
    const std::optional<std::shared_ptr<void>> held = c.make(temporary);
    if (!held) {
      skipped += std::string(" ") + c.what;
      continue;
    }
    // As an ordinary user, whose rights the system checks: root may write any folder and any file.
    EXPECT_EQ(testing::text_as_another_user([&] { return start_and_switch(temporary); }), c.expected);
  }
  if (!skipped.empty()) GTEST_SKIP() << "no right to mount a disk for:" << skipped;
}

}  // namespace
}  // namespace harvo::commands
