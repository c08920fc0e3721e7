// Every store of the list that the user may read but not write is shown as it lies, the first one
// or a second one, at a start and by a switch both ways: what is told of the store on screen, the
// store the list marks as open and what a change answers all follow the store shown, and nothing
// of a store shown so changes or appears beside it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/read_only_refusals.hpp"
#include "commands/store_commands_fixture.hpp"
#include "db/profiles.hpp"
#include "db/store_files.hpp"
#include "files/another_user.hpp"
#include "files/read_only_mount.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::StartedProgram;

const std::vector<std::string> kNames = {"", "本店", "二号店"};

// What the page reads of the store on screen, in one line: the trouble, its cause, whether it is
// shown as it lies, the store the list marks as open, the shop's name, company mode's state, and
// what a change answers.
std::string on_screen(StartedProgram& p) {
  static int role = 0;
  const std::string list = p.call("list_store_profiles");
  const std::size_t at = list.find("\"activeId\":");
  const std::string active = at == std::string::npos ? list : list.substr(at + 11, 1);
  const std::string save = p.answer("add_role", R"({"name":"係)" + std::to_string(++role) + R"("})");
  return p.call("startup_trouble") + " " + p.call("startup_trouble_cause") + " " + p.call("store_read_only") + " " +
         active + " " + p.conn().query_value<std::string>("SELECT name FROM store").value_or("?") + " " +
         p.call("company_status") + " " + (save.starts_with(R"({"ok":)") ? std::string("saved") : save);
}

// The line of store `id` opened for writing.
std::string writable(int id) {
  return R"({"ok":null} {"ok":null} {"ok":false} )" + std::to_string(id) + " " + kNames[id] +
         R"( {"ok":{"enabled":false}} saved)";
}

// The line of store `id` shown as it lies for `cause`.
std::string shown(int id, const std::string& cause) {
  return R"({"ok":"readonly"} {"ok":")" + cause + R"("} {"ok":true} )" + std::to_string(id) + " " + kNames[id] +
         R"( {"ok":{"enabled":false}} )" + testing::read_only_refusal(cause);
}

// A shop of two stores, 本店 (profile 1) and 二号店 (profile 2), with store `selected` selected,
// stopped.
void two_stores(StartedProgram& p, int selected) {
  EXPECT_TRUE(p.conn().exec("UPDATE store SET name = '本店'"));
  EXPECT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
  EXPECT_EQ(p.call("switch_store_profile", R"({"id":)" + std::to_string(selected) + "}"), R"({"ok":null})");
  p.stop();
}

fs::path folder_of(StartedProgram& p, int id) { return id == 1 ? p.dir() : p.dir() / "stores" / "2"; }

// Starts the shop with `selected` selected, then switches to the other store and back; answers the
// three lines, and "changed" where a file of store `kept` (0: none) changed or one appeared beside it.
std::string start_and_switch(StartedProgram& p, int selected, int kept) {
  using Bytes = std::map<std::string, std::string>;
  const Bytes before = kept ? testing::folder_bytes(folder_of(p, kept)) : Bytes{};
  std::string out;
  p.restart();
  out += on_screen(p) + "\n";
  const int other = selected == 1 ? 2 : 1;
  const std::string there = p.call("switch_store_profile", R"({"id":)" + std::to_string(other) + "}");
  out += there == R"({"ok":null})" ? on_screen(p) + "\n" : there + "\n";
  const std::string back = p.call("switch_store_profile", R"({"id":)" + std::to_string(selected) + "}");
  out += back == R"({"ok":null})" ? on_screen(p) + "\n" : back + "\n";
  p.stop();
  if (kept && testing::folder_bytes(folder_of(p, kept)) != before) out += "changed\n";
  return out;
}

struct Case {
  const char* what;
  int selected;   // the store selected at the start
  int read_only;  // the store that may only be read (0: both, -1: neither)
  // Makes the stores' files read-only; answers what must last as long as the case, or nothing
  // where this system cannot make it.
  std::function<std::optional<std::shared_ptr<void>>(StartedProgram&)> make;
  bool another_user;
  std::string cause;
};

// The store file set read-only, for an ordinary user: the system lets it be read, never written.
std::optional<std::shared_ptr<void>> file_read_only(StartedProgram& p, int id) {
  fs::permissions(folder_of(p, id) / "shift.db", fs::perms(0444));
  return std::shared_ptr<void>();
}

// The store's folder on a disk mounted read-only, as a write-protected stick is.
std::optional<std::shared_ptr<void>> mounted_read_only(const fs::path& folder) {
  auto mount = std::make_shared<testing::ReadOnlyMount>(folder);
  if (!mount->read_only()) return std::nullopt;
  return std::shared_ptr<void>(mount);
}

// The three lines a case answers: the store selected, the other one, the selected one again.
std::string expected(const Case& c) {
  std::string out;
  const int other = c.selected == 1 ? 2 : 1;
  for (int id : {c.selected, other, c.selected}) {
    out += (c.read_only == 0 || c.read_only == id ? shown(id, c.cause) : writable(id)) + "\n";
  }
  return out;
}

// The case's answer, or nothing where this system cannot make it.
std::optional<std::string> run(const Case& c) {
  StartedProgram p;
  two_stores(p, c.selected);
  const std::optional<std::shared_ptr<void>> held = c.make(p);
  if (!held) return std::nullopt;
  // Only the files of a store shown as it lies must stay as they were.
  return start_and_switch(p, c.selected, c.read_only == 0 ? c.selected : std::max(c.read_only, 0));
}

TEST(SecondStoreShown, EveryStoreThatCanBeReadIsShownAtAStartAndByASwitch) {
  const std::vector<Case> cases = {
      {"the second store's file read-only, selected", 2, 2, [](StartedProgram& p) { return file_read_only(p, 2); }, true,
       "rights"},
      {"the second store's file read-only, the first selected", 1, 2,
       [](StartedProgram& p) { return file_read_only(p, 2); }, true, "rights"},
      {"the first store's file read-only, the second selected", 2, 1,
       [](StartedProgram& p) { return file_read_only(p, 1); }, true, "rights"},
      {"the first store's file read-only, selected", 1, 1, [](StartedProgram& p) { return file_read_only(p, 1); },
       true, "rights"},
      {"the second store on a read-only disk, selected", 2, 2,
       [](StartedProgram& p) { return mounted_read_only(folder_of(p, 2)); }, false, "not_writable"},
      {"the second store on a read-only disk, the first selected", 1, 2,
       [](StartedProgram& p) { return mounted_read_only(folder_of(p, 2)); }, false, "not_writable"},
      {"the whole data folder on a read-only disk, the second selected", 2, 0,
       [](StartedProgram& p) { return mounted_read_only(p.dir()); }, false, "not_writable"},
      {"both stores writable, the second selected", 2, -1,
       [](StartedProgram&) { return std::optional<std::shared_ptr<void>>(std::shared_ptr<void>()); }, false, ""},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.another_user && !testing::may_act_as_another_user()) {
      skipped += std::string(" ") + c.what;
      continue;
    }
    // As an ordinary user, whose rights the system checks: root may write any file.
    const std::optional<std::string> answer =
        c.another_user ? testing::text_as_another_user([&] { return run(c).value_or("not made"); }) : run(c);
    if (!answer) {
      skipped += std::string(" ") + c.what;
      continue;
    }
    EXPECT_EQ(*answer, expected(c));
  }
  if (!skipped.empty()) GTEST_SKIP() << "no right to mount a disk or to act as another user for:" << skipped;
}

// A second store that may only be read but cannot be shown is refused as any store that cannot be
// opened: a newer one as newer, one this user may not read as unreadable. A start that finds it
// selected opens the first store instead and says so; the store on screen stays as it was.
TEST(SecondStoreShown, AReadOnlySecondStoreThatCannotBeShownIsRefusedAsBefore) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "needs the right to act as another user";
  const std::string too_new = R"({"err":"この店舗は新しい版で作られています。ソフトを更新してください"})";
  const std::string unreadable = R"({"err":"店舗のデータを読み込めませんでした。現在の店舗はそのままです"})";
  struct Refused {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string answer;
  };
  const std::vector<Refused> cases = {
      {"newer",
       [](const fs::path& file) {
         fs::remove(file);
         testing::make_store_file(file, 99);
         fs::permissions(file, fs::perms(0444));
       },
       too_new},
      {"unreadable", [](const fs::path& file) { fs::permissions(file, fs::perms::none); }, unreadable},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = testing::text_as_another_user([&] {
      StartedProgram p;
      two_stores(p, 1);
      c.make(folder_of(p, 2) / "shift.db");
      p.restart();
      std::string out = p.call("switch_store_profile", R"({"id":2})") + "\n" + on_screen(p) + "\n";
      p.stop();
      // Selected when the program ended: the next start opens the first store and says why.
      if (!db::select_profile(p.dir(), 2)) return out + "not selected";
      p.restart();
      return out + p.call("startup_trouble") + " " + p.conn().query_value<std::string>("SELECT name FROM store").value_or("?");
    });
    EXPECT_EQ(answer, c.answer + "\n" + writable(1) + "\n" + R"({"ok":"store_unavailable"} 本店)");
  }
}

}  // namespace
}  // namespace harvo::commands
