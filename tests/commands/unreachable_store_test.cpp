// The data folder on a network share whose connection drops while the program runs, for real: the
// share's process killed, its mount answers every call with "transport endpoint is not connected".

#include <gtest/gtest.h>

#include <string>

#include "commands/store_commands_fixture.hpp"
#include "db/open_store.hpp"
#include "db/child_process.hpp"
#include "db/other_program.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/dropping_share.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::path_arg;
using testing::StartedProgram;
using testing::staff_named;

std::string new_person(const std::string& name) {
  return R"({"input":{"name":")" + name +
         R"(","employment":"part_time","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[]}})";
}

// Neither waiting nor another place mends it: a save says that the store's place cannot be reached
// now, and a copy that the store could not be read, and no copy is made.
TEST(UnreachableStore, SavesAndCopiesAfterTheShareDropsSaySo) {
  testing::TempFolder server;
  testing::TempFolder user;
  StartedProgram p;
  fs::create_directory(p.dir() / "share");
  testing::DroppingShare share(server.path(), p.dir() / "share");
  if (!share.connected()) GTEST_SKIP() << "needs bindfs and the right to mount";
  // The program stopped, its store put on the share, and the store's name a link to it there.
  p.started() = {};
  ASSERT_TRUE(db::open_and_migrate(p.dir() / "share" / "shift.db"));
  fs::remove(p.dir() / "shift.db");
  fs::create_symlink(p.dir() / "share" / "shift.db", p.dir() / "shift.db");
  p.restart();
  ASSERT_TRUE(p.call("save_staff", new_person("佐藤")).starts_with(R"({"ok":)"));
  // More than SQLite keeps in memory (some 4 MB against 2), so that a copy reads the store's file
  // and does not make itself from what is kept. Another program on the share reads it too, as a
  // second PC of the shop would: the system keeps nothing of the file that it read before.
  ASSERT_TRUE(p.conn().exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
      "INSERT INTO staff (name) SELECT 'ひと' || i || hex(randomblob(5000)) FROM n"));
  ASSERT_EQ(testing::other_program_runs(p.dir() / "share" / "shift.db", "SELECT COUNT(*) FROM staff"), "401\n");

  share.drop();
  EXPECT_EQ(p.call("save_staff", new_person("鈴木")),
            R"({"err":"店のデータを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、)"
            R"(いまつながりません。その場所をつないでから、このソフトを閉じて、もう一度開いてください。"})");
  EXPECT_EQ(p.call("make_backup", path_arg(user / "控え.hrvbk")),
            R"({"err":"店のデータのファイルを読めないため、控えを作れませんでした。"})");
  EXPECT_TRUE(testing::names_in(user.path()).empty());
  // A restore of a good copy from elsewhere cannot put it in the store's place either.
  testing::TempFolder elsewhere;
  {
    StartedProgram other;
    ASSERT_EQ(other.call("make_backup", path_arg(elsewhere / "控え.hrvbk")), R"({"ok":null})");
  }
  EXPECT_EQ(p.call("restore_backup", path_arg(elsewhere / "控え.hrvbk")),
            R"({"err":"店のデータを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、)"
            R"(いまつながりません。その場所をつないでから、このソフトを閉じて、もう一度開いてください。"})");
}

// A copy of ours on a share whose connection dropped is told as a place that cannot be reached now,
// by the check and the restore alike, never as no copy of ours: the user would throw a good copy
// away. Its log beside it or not (a copy with one is read from a private copy), once the share is
// back the same copy checks and restores; a copy that is not there is still not found.
TEST(UnreachableStore, ACopyOnADroppedShareIsToldAsAPlaceNotReachedNow) {
  const std::string unreachable =
      R"({"err":"選んだファイルを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、)"
      R"(いまつながりません。その場所をつないでから、もう一度お試しください。"})";
  const std::string not_found = R"({"err":"ファイルが見つかりませんでした。場所を確かめてください。"})";
  for (const bool with_log : {false, true}) {
    SCOPED_TRACE(with_log ? "a copy with its log" : "a copy alone");
    testing::TempFolder server;
    testing::TempFolder user;
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "控えの人"));
    ASSERT_EQ(p.call("make_backup", path_arg(server / "控え.hrvbk")), R"({"ok":null})");
    ASSERT_TRUE(p.conn().execute("DELETE FROM staff WHERE name = ?1", "控えの人"));
    if (with_log) {
      // Its saves left in its log, as a program killed while it wrote leaves them.
      ASSERT_TRUE(testing::write_then_die(server / "控え.hrvbk", "UPDATE store SET name = '控え'"));
    }
    fs::create_directory(user / "share");
    testing::DroppingShare share(server.path(), user / "share");
    if (!share.connected()) GTEST_SKIP() << "needs bindfs and the right to mount";
    const std::string copy = path_arg(user / "share" / "控え.hrvbk");
    const std::string ok = p.call("check_backup", copy);
    ASSERT_EQ(ok, R"({"ok":{"kind":"ok","version":14,"staff":1,"shifts":0}})");

    share.drop();
    const auto before = testing::names_in(p.dir());
    EXPECT_EQ(p.call("check_backup", copy), unreachable);
    EXPECT_EQ(p.call("restore_backup", copy), unreachable);
    EXPECT_EQ(testing::names_in(p.dir()), before);
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 0);

    ASSERT_TRUE(share.reconnect());
    EXPECT_EQ(p.call("check_backup", path_arg(user / "share" / "消えた.hrvbk")), not_found);
    EXPECT_EQ(p.call("check_backup", copy), ok);
    EXPECT_EQ(p.call("restore_backup", copy), R"({"ok":null})");
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
  }
}

}  // namespace
}  // namespace harvo::commands
