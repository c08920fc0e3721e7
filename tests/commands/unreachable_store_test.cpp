// The data folder on a network share whose connection drops while the program runs, for real: the
// share's process killed, its mount answers every call with "transport endpoint is not connected".

#include <gtest/gtest.h>

#include <string>

#include "commands/store_commands_fixture.hpp"
#include "db/open_store.hpp"
#include "db/other_program.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/dropping_share.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::path_arg;
using testing::StartedProgram;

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
}

}  // namespace
}  // namespace harvo::commands
