/*
 * Drives the update commands through `UpdateProgram::call`, the way the page does. The commands
 * are `update_state`, `set_update_check`, `update_checked` and `apply_update`, and each reply is
 * wrapped as {"ok":…} or {"err":…}. The tests check that the update state round-trips through the
 * app settings, and that bad arguments or a lost settings table give the user's error text.
 * `apply_update` must write a before-update copy of the store into the data folder's backup before
 * it asks for an updater. A responder that throws on the update thread is answered a second time,
 * and a missing host fails the call.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "db/app_settings.hpp"
#include "db/backups.hpp"
#include "error_text.hpp"
#include "update/apply_update.hpp"
#include "update/update_program.hpp"
#include "update/update_state.hpp"
#include "text/text_pattern.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::UpdateProgram;

// Uses the same date function the commands record, so the expected "lastChecked" matches on any
// day.
std::string today() { return update::today_local_date(); }

TEST(UpdateCommands, SwitchRecordAndReadTheState) {
  UpdateProgram p;
  // A new store: the check is on and nothing was checked yet.
  std::string space = update::has_install_space(p.program_dir()) ? R"("canInstall":true,"blocked":"")"
                                                                   : R"("canInstall":false,"blocked":"no_space")";
  // The "canInstall"/"blocked" fragment comes from the real free space, so the expectation also
  // holds on a nearly full disk.
  EXPECT_EQ(p.call("update_state"),
            R"({"ok":{"current":"1.3.0","checkOn":true,"lastChecked":"","found":"","shouldCheck":true,)" + space + "}}");

  EXPECT_EQ(p.call("set_update_check", R"({"on":false})"), R"({"ok":null})");
  // The switch is stored as the text "off" or "on".
  EXPECT_EQ(db::get_app_setting(p.db().conn, "update_check", "?"), "off");
  EXPECT_EQ(p.call("update_state"), R"({"ok":{"current":"1.3.0","checkOn":false,"lastChecked":"","found":"",)"
                                    R"("shouldCheck":false,)" + space + "}}");
  EXPECT_EQ(p.call("set_update_check", R"({"on":true})"), R"({"ok":null})");
  EXPECT_EQ(db::get_app_setting(p.db().conn, "update_check", "?"), "on");

  // A find newer than the running version stays; checked today, so no check is due.
  EXPECT_EQ(p.call("update_checked", R"({"found":"1.10.0"})"), R"({"ok":null})");
  // "1.10.0" is newer than "1.3.0" because each piece compares as a number. Having been checked
  // today makes "shouldCheck" false.
  EXPECT_EQ(p.call("update_state"), R"({"ok":{"current":"1.3.0","checkOn":true,"lastChecked":")" + today() +
                                        R"(","found":"1.10.0","shouldCheck":false,)" + space + "}}");
  // null records "nothing found" as the empty text.
  EXPECT_EQ(p.call("update_checked", R"({"found":null})"), R"({"ok":null})");
  EXPECT_EQ(db::get_app_setting(p.db().conn, "update_found", "?"), "");
  // An absent "found" is handled like null and stored as the empty text.
  EXPECT_EQ(p.call("update_checked", R"({})"), R"({"ok":null})");
  EXPECT_EQ(p.call("update_state"), R"({"ok":{"current":"1.3.0","checkOn":true,"lastChecked":")" + today() +
                                        R"(","found":"","shouldCheck":false,)" + space + "}}");
}

TEST(UpdateCommands, ArgumentsAndDatabaseFailures) {
  UpdateProgram p;
  // `rfind` at position 0 tests for a prefix, so only the start of the error text is fixed.
  EXPECT_EQ(p.call("set_update_check", R"({})").rfind(R"({"err":"invalid args `on` for command `set_update_check`)", 0),
            0u);
  EXPECT_EQ(p.call("update_checked", R"({"found":7})").rfind(R"({"err":"invalid args `found`)", 0), 0u);
  // With the table gone, every settings read and write fails.
  ASSERT_TRUE(p.db().conn.exec("DROP TABLE app_setting"));
  // Nor does the state answer: the defaults in place of settings not read are not the user's.
  for (const char* call : {"set_update_check", "update_checked", "update_state"}) {
    // The arguments carry both "on" and "found", so each command gets past argument parsing and
    // reaches the database.
    std::string reply = p.call(call, R"({"on":true,"found":"1.4.0"})");
    EXPECT_EQ(reply.rfind(R"({"err":")", 0), 0u) << reply;
    EXPECT_EQ(reply.find("no such table"), std::string::npos) << "the user's text, not SQLite's: " << reply;
  }
}

TEST(UpdateCommands, ApplyUpdateCopiesTheStoreBeforeAskingTheUpdater) {
  UpdateProgram p;
  // Below the space threshold, apply_update would not reach the copy, so the test is skipped.
  if (!update::has_install_space(p.program_dir())) GTEST_SKIP() << "less than 500 MiB free";
  // With no updater settings, the command must still make the copy and then answer not_ready.
  p.app.has_updater = false;
  // One staff row, so the copy's content can be checked by `check_backup` counting exactly 1
  // staff.
  ASSERT_TRUE(p.db().conn.execute("INSERT INTO staff (name) VALUES (?1)", "更新前の人"));
  // The copy is found by the change in the backup folder's listing, not by the expected name.
  const fs::path copy = testing::copy_made_by(p, [&] { EXPECT_EQ(p.call("apply_update"), R"({"ok":"not_ready"})"); });
  ASSERT_FALSE(copy.empty()) << "no copy before the update in " << p.data_dir() / "backup";
  EXPECT_TRUE(testing::Pattern("auto-" + testing::kStampPattern + R"(-before-update-v14\.hrvbk)")
                  .matches_whole(copy.filename().string()));
  auto check = db::check_backup(copy, p.data_dir());
  ASSERT_TRUE(check);
  EXPECT_EQ(check->staff, 1);

  // An updater whose key cannot be read cannot be made either.
  p.app.has_updater = true;
  // A key that cannot be read also yields not_ready rather than an error.
  p.app.settings.public_key = "not a key";
  EXPECT_EQ(p.call("apply_update"), R"({"ok":"not_ready"})");
}

TEST(UpdateCommands, InMemoryStoreIsCopiedIntoTheDataFolder) {
  UpdateProgram p;
  if (!update::has_install_space(p.program_dir())) GTEST_SKIP() << "less than 500 MiB free";
  p.app.has_updater = false;
  auto mem = db::Connection::open_memory();
  ASSERT_TRUE(mem);
  // The store becomes an in-memory connection, which has no file of its own to copy.
  p.db().conn = std::move(*mem);
  // Removing the backup folder makes the command create it as well.
  fs::remove_all(p.data_dir() / "backup");
  const fs::path copy = testing::copy_made_by(p, [&] { EXPECT_EQ(p.call("apply_update"), R"({"ok":"not_ready"})"); });
  EXPECT_FALSE(copy.empty()) << "no copy before the update in " << p.data_dir() / "backup";
}

TEST(UpdateCommands, ACopyThatCannotBeWrittenStopsTheUpdate) {
  UpdateProgram p;
  if (!update::has_install_space(p.program_dir())) GTEST_SKIP() << "less than 500 MiB free";
  fs::remove_all(p.data_dir() / "backup");
  // A plain file where the backup folder belongs makes writing the copy fail. The reply is then
  // backup_failed, and `restarts` stays empty.
  testing::write_file(p.data_dir() / "backup", "a file where the folder would be");
  EXPECT_EQ(p.call("apply_update"), R"({"ok":"backup_failed"})");
  EXPECT_TRUE(p.app.restarts.empty());
}

// The installation answers from its own thread; a responder that throws there is answered again
// with the general sentence instead of ending the program.
TEST(UpdateCommands, AnAnswerThatThrowsOnTheUpdatesThreadIsAnsweredAgain) {
  UpdateProgram p;
  p.app.has_updater = false;
  std::vector<Reply> tried;
  std::promise<void> done;
  // The responder throws on the first reply only. The second reply must arrive with the fallback
  // text.
  bool handled = p.dispatcher.invoke_handler("apply_update", json::Object{}, false, p.services(), [&](Reply r) {
    tried.push_back(std::move(r));
    if (tried.size() == 1) throw std::runtime_error("reply too large");
    done.set_value();
  });
  EXPECT_TRUE(handled);
  // The replies come from another thread, so the test waits for the second one.
  done.get_future().wait();
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_TRUE(tried[0]) << "not_ready, or no_space on a full disk";
  EXPECT_EQ(tried[1], Reply(std::unexpected(std::string(kFallback))));
}

TEST(UpdateCommands, NoHostNoUpdate) {
  UpdateProgram p;
  Services none = p.services();
  // Without a host, dispatch fails with a message naming the `app` field.
  none.app = nullptr;
  auto r = p.dispatcher.invoke("apply_update", json::Object{}, none);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("state not managed for field `app`"), std::string::npos);
}

}  // namespace
}  // namespace harvo::commands
