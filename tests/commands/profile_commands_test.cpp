#include <gtest/gtest.h>

#include <optional>

#include "commands/store_commands_fixture.hpp"
#include "db/backups.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/dropping_share.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::query_int;
using testing::query_text;
using testing::StartedProgram;

std::string kanji(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "店";
  return s;
}

std::string today_copy() { return "auto-" + db::daily_label(db::backup_stamp_now()) + ".hrvbk"; }

// Everything under the folder with sizes, to show a refused command wrote nothing.
std::vector<std::string> snapshot(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string line = e.path().lexically_relative(dir).string();
    // The open database's log grows with reads of its own; its content is checked elsewhere.
    if (line.ends_with("-wal") || line.ends_with("-shm")) continue;
    // GCC 12 at -O3 sees an overlap in std::string's insert that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (e.is_regular_file()) line += " " + testing::read_file(e.path());
#pragma GCC diagnostic pop
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ProfileCommands, CreateListAndSwitch) {
  StartedProgram p;
  ASSERT_TRUE(p.conn().exec("UPDATE store SET name = '本店'"));
  EXPECT_EQ(p.call("create_store_profile", R"({"name":"　駅前店　"})"), R"({"ok":2})");
  EXPECT_EQ(p.call("create_store_profile", R"({"name":"三号店"})"), R"({"ok":3})");
  EXPECT_EQ(p.call("list_store_profiles"),
            R"({"ok":{"activeId":1,"stores":[{"id":1,"name":""},{"id":2,"name":"駅前店"},{"id":3,"name":"三号店"}]}})");
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir());

  EXPECT_EQ(p.call("switch_store_profile", R"({"id":3})"), R"({"ok":null})");
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir() / "stores" / "3");
  EXPECT_EQ(*p.conn().query_value<std::string>("SELECT name FROM store"), "三号店");
  EXPECT_EQ(names_in(p.dir() / "stores" / "3" / "backup"), std::vector<std::string>{today_copy()});
  auto first = fs::last_write_time(p.dir() / "stores" / "3" / "backup" / today_copy());
  EXPECT_EQ(p.call("switch_store_profile", R"({"id":3})"), R"({"ok":null})");
  EXPECT_EQ(fs::last_write_time(p.dir() / "stores" / "3" / "backup" / today_copy()), first);
  EXPECT_EQ(p.call("list_store_profiles").substr(0, 20), R"({"ok":{"activeId":3,)");

  // Adding while another store is open works on profile 1's database and leaves the open one.
  ASSERT_TRUE(p.conn().exec("UPDATE app_setting SET value = 'on'"));
  {
    auto p1 = db::open_store_profile(p.dir(), 1);
    ASSERT_TRUE(p1 && p1->conn.exec("UPDATE app_setting SET value = 'off' WHERE key = 'update_check'"));
  }
  EXPECT_EQ(p.call("create_store_profile", R"({"name":"四号店"})"), R"({"ok":4})");
  EXPECT_EQ(query_text(p.dir() / "stores" / "4" / "shift.db", "SELECT value FROM app_setting"), "off");
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir() / "stores" / "3");

  // A new start opens the selected store.
  p.restart();
  EXPECT_FALSE(p.started().trouble.trouble);
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir() / "stores" / "3");
}

TEST(ProfileCommands, RefusalsAnswerTheirTextAndWriteNothing) {
  StartedProgram p;
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"三号店"})"), R"({"ok":3})");
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"四号店"})"), R"({"ok":4})");
  fs::remove_all(p.dir() / "stores" / "2");
  fs::remove(p.dir() / "stores" / "3" / "shift.db");
  testing::make_store_file(p.dir() / "stores" / "3" / "shift.db", 15);
  auto before = snapshot(p.dir());

  struct Case {
    const char* command;
    std::string args;
    const char* reply;
  };
  for (const Case& c : {
           Case{"create_store_profile", R"({"name":" 　"})", "店舗名を1〜80文字で入力してください"},
           Case{"create_store_profile", R"({"name":")" + kanji(81) + "\"}", "店舗名を1〜80文字で入力してください"},
           Case{"switch_store_profile", R"({"id":9})", "その店舗は見つかりませんでした"},
           Case{"switch_store_profile", R"({"id":2})", "店舗のデータを読み込めませんでした。現在の店舗はそのままです"},
           Case{"switch_store_profile", R"({"id":3})", "この店舗は新しい版で作られています。ソフトを更新してください"},
       }) {
    EXPECT_EQ(p.call(c.command, c.args), std::string(R"({"err":")") + c.reply + "\"}") << c.command << c.args;
    EXPECT_EQ(snapshot(p.dir()), before) << c.command << c.args;
  }
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir());
  EXPECT_EQ(query_int(p.dir() / "stores.sqlite", "SELECT profile_id FROM selection"), 1);
}

TEST(ProfileCommands, CompanyModeRefusesAddingAndSwitching) {
  StartedProgram p;
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
  ASSERT_TRUE(p.conn().exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')"));
  auto before = snapshot(p.dir());
  EXPECT_EQ(p.call("create_store_profile", R"({"name":"三号店"})"),
            R"({"err":"店舗の追加は複数店舗の管理画面から行ってください"})");
  EXPECT_EQ(p.call("switch_store_profile", R"({"id":2})"), R"({"err":"この操作は複数店舗の管理画面から行ってください"})");
  EXPECT_EQ(snapshot(p.dir()), before);
  // Listing is allowed.
  EXPECT_EQ(p.call("list_store_profiles").substr(0, 20), R"({"ok":{"activeId":1,)");
}

TEST(ProfileCommands, FailedDailyCopyKeepsThePreviousStore) {
  StartedProgram p;
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
  // Something that is not a folder where the copies go.
  testing::write_file(p.dir() / "stores" / "2" / "backup", "a file");
  std::string reply = p.call("switch_store_profile", R"({"id":2})");
  EXPECT_EQ(reply.substr(0, 8), R"({"err":")") << reply;
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir());
  EXPECT_EQ(query_int(p.dir() / "stores.sqlite", "SELECT profile_id FROM selection"), 1);
}


// A store on a network share whose connection dropped is told as the place of the data that cannot
// be reached now, as the saves tell it, never as a place the user chose to save in: the other
// store's folder there, or the whole data folder with its store list. The store open stays open
// and selected. Once the share is back, the same switch opens the store.
TEST(ProfileCommands, AStoreOnADroppedShareIsToldAsAPlaceNotReachedNow) {
  const std::string unreachable =
      R"({"err":"店のデータを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、)"
      R"(いまつながりません。その場所をつないでから、このソフトを閉じて、もう一度開いてください。"})";
  {
    SCOPED_TRACE("the other store's folder on the share");
    testing::TempFolder server;
    StartedProgram p;
    ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
    fs::rename(p.dir() / "stores" / "2", server / "2");
    fs::create_directory(p.dir() / "share");
    testing::DroppingShare share(server.path(), p.dir() / "share");
    if (!share.connected()) GTEST_SKIP() << "needs bindfs and the right to mount";
    fs::create_directory_symlink(p.dir() / "share" / "2", p.dir() / "stores" / "2");
    share.drop();
    EXPECT_EQ(p.call("switch_store_profile", R"({"id":2})"), unreachable);
    EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir());
    EXPECT_EQ(query_int(p.dir() / "stores.sqlite", "SELECT profile_id FROM selection"), 1);

    ASSERT_TRUE(share.reconnect());
    EXPECT_EQ(p.call("switch_store_profile", R"({"id":2})"), R"({"ok":null})");
    EXPECT_EQ(*p.conn().query_value<std::string>("SELECT name FROM store"), "二号店");
  }
  {
    SCOPED_TRACE("the data folder on the share");
    testing::TempFolder server;
    std::optional<testing::DroppingShare> share;
    StartedProgram p([&](const fs::path& data) { share.emplace(server.path(), data); });
    if (!share->connected()) GTEST_SKIP() << "needs bindfs and the right to mount";
    ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
    share->drop();
    EXPECT_EQ(p.call("list_store_profiles"), unreachable);
    EXPECT_EQ(p.call("switch_store_profile", R"({"id":2})"), unreachable);
    // Nothing of the program holds the share, which goes before its mount point does.
    p.stop();
    share.reset();
  }
}

// A store whose name is a link to a disk not connected now is told as the start tells the first
// store there: a place to connect, never a store that cannot be read. Once the disk is back, the same
// switch opens it.
TEST(ProfileCommands, AStoreLinkedToADiskNotConnectedIsToldAsAPlaceNotReachedNow) {
  const std::string unreachable =
      R"({"err":"店のデータを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、)"
      R"(いまつながりません。その場所をつないでから、このソフトを閉じて、もう一度開いてください。"})";
  testing::TempFolder disk;
  StartedProgram p;
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
  const fs::path store = p.dir() / "stores" / "2" / "shift.db";
  const fs::path mounted = disk / "mnt";
  fs::create_directory(mounted);
  fs::rename(store, mounted / "shift.db");
  fs::create_symlink(disk / "not-mounted" / "shift.db", store);
  EXPECT_EQ(p.call("switch_store_profile", R"({"id":2})"), unreachable);
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir());
  EXPECT_EQ(query_int(p.dir() / "stores.sqlite", "SELECT profile_id FROM selection"), 1);

  fs::rename(mounted, disk / "not-mounted");
  EXPECT_EQ(p.call("switch_store_profile", R"({"id":2})"), R"({"ok":null})");
  EXPECT_EQ(*p.conn().query_value<std::string>("SELECT name FROM store"), "二号店");
}

}  // namespace
}  // namespace harvo::commands
