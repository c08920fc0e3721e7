// A connection that writes a store file answers no save "ok" once the store's name holds another
// file, or none: what it would write there no start opens again. Real store files in temp folders;
// a second connection in the same test is how a second program looks from the file.

#include "db/kept_at_its_name.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/open_store.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "error_text.hpp"
#include "files/another_user.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;

// "ok", or what the write answered.
std::string answered(const Result<void>& r) { return r ? "ok" : r.error().message; }
std::string answered(const Result<std::int64_t>& r) { return r ? "ok" : r.error().message; }

// The people of the store, by name.
std::string names(Connection& c) {
  auto v = c.query_value<std::optional<std::string>>(
      "SELECT group_concat(name, ',') FROM (SELECT name FROM staff ORDER BY name)");
  return v ? v->value_or("") : "<" + v.error().message + ">";
}

std::string names_at(const fs::path& file) {
  auto c = open_and_migrate(file);
  return c ? names(*c) : "<" + c.error().message + ">";
}

// Another program, or the user by hand, does something to the store's name while a connection of
// ours has the store open and has saved in it. A careful one takes the store's log along, so only
// the name is at stake here. A lone save and a transaction's are then answered "ok" only where the
// name still holds the connection's file, and a new start finds at the name what the answers said.
TEST(KeptAtItsName, NoSaveIsAnsweredOkIntoAFileNoLongerAtTheStoresName) {
  const std::string replaced = store_replaced_error().message;
  struct Case {
    const char* what;
    std::function<void(const fs::path& store, const fs::path& copy)> act;
    bool kept;               // the name still holds the connection's file
    std::string at_a_start;  // the people a new start finds
    bool linked = false;     // the store's name is a link to the store's file elsewhere
  };
  const std::vector<Case> cases = {
      {"nothing done to the name", [](const fs::path&, const fs::path&) {}, true, "あと,いま,となり,もっと"},
      {"a copy renamed over the store's name",
       [](const fs::path& store, const fs::path& copy) { fs::rename(copy, store); }, false, "コピー"},
      {"the store's file moved away",
       [](const fs::path& store, const fs::path&) { fs::rename(store, store.parent_path() / "よそ.db"); }, false, ""},
      {"the store's file moved away and back",
       [](const fs::path& store, const fs::path& copy) {
         fs::rename(store, store.parent_path() / "よそ.db");
         fs::rename(copy, store);
         fs::rename(store.parent_path() / "よそ.db", store);
       },
       true, "あと,いま,となり,もっと"},
      // The link is followed to the store at every start; what matters is the file it leads to.
      {"a copy renamed over the file a link at the store's name leads to",
       [](const fs::path& store, const fs::path& copy) { fs::rename(copy, fs::read_symlink(store)); }, false, "コピー",
       true},
      {"nothing done to a store behind a link", [](const fs::path&, const fs::path&) {}, true,
       "あと,いま,となり,もっと", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    const fs::path store = dir / "shift.db";
    const fs::path copy = dir / "コピー.db";
    testing::make_store_file(copy, kSchemaVersion, "INSERT INTO staff (name) VALUES ('コピー')");
    if (c.linked) {
      fs::create_directory(dir / "よその場所");
      fs::create_symlink(dir / "よその場所" / "店.db", store);
    }
    {
      auto ours = open_and_migrate(store);
      ASSERT_TRUE(ours) << ours.error().message;
      ASSERT_TRUE(ours->execute("INSERT INTO staff (name) VALUES (?1)", "いま"));
      {
        // A second program on the same store, which the first one's check does not disturb.
        auto beside = open_and_migrate(store);
        ASSERT_TRUE(beside) << beside.error().message;
        ASSERT_TRUE(beside->execute("INSERT INTO staff (name) VALUES (?1)", "となり"));
      }
      ASSERT_TRUE(ours->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
      c.act(store, copy);

      const std::string expected = c.kept ? "ok" : replaced;
      EXPECT_EQ(answered(ours->execute("INSERT INTO staff (name) VALUES (?1)", "あと")), expected);
      {
        auto tx = ours->transaction();
        ASSERT_TRUE(tx);
        ASSERT_TRUE(ours->execute("INSERT INTO staff (name) VALUES (?1)", "もっと"));
        EXPECT_EQ(answered(tx->commit()), expected);
      }
      EXPECT_FALSE(ours->in_transaction());
      // What the connection shows is still its own file.
      if (!c.kept) {
        EXPECT_EQ(names(*ours), "いま,となり");
      }
    }
    EXPECT_EQ(names_at(store), c.at_a_start);
  }
}

// A file put under the store's name just as SQLite opened the one there, before the check first
// looked: the check is not taken in by it, and no save of the connection is answered "ok".
TEST(KeptAtItsName, AFileReplacedAsItIsOpenedIsNeverTakenForTheOneOpened) {
  testing::TempFolder dir;
  const fs::path store = dir / "shift.db";
  // In the log mode of every store, where SQLite itself does not look at the name before a write.
  testing::make_store_file(store, kSchemaVersion,
                           "PRAGMA journal_mode = WAL; INSERT INTO staff (name) VALUES ('いま')");
  testing::make_store_file(dir / "コピー.db", kSchemaVersion, "INSERT INTO staff (name) VALUES ('コピー')");
  auto opened = Connection::open(store, OpenMode::read_write);
  ASSERT_TRUE(opened);
  fs::rename(dir / "コピー.db", store);
  ASSERT_TRUE(keep_at_its_name(*opened));
  EXPECT_EQ(answered(opened->execute("INSERT INTO staff (name) VALUES (?1)", "あと")), store_replaced_error().message);
  EXPECT_EQ(names(*opened), "いま");
}

// The check asks the name through the store's folder as it held it: the folder that this user may
// no longer pass through cannot say whose file the name holds, and the save is refused as that
// place refuses, until it may again. As an ordinary user, whom the system refuses.
TEST(KeptAtItsName, AFolderThatCannotBeAskedRefusesTheSaveAsItsPlace) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "acting as an ordinary user needs root";
  testing::TempFolder root;
  fs::permissions(root.path(), fs::perms(0755));
  const fs::path folder = root / "店";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), testing::kAnotherUser, testing::kAnotherGroup), 0);
  const std::optional<std::string> told = testing::text_as_another_user([&] {
    auto ours = open_and_migrate(folder / "shift.db");
    if (!ours) return "not opened: " + ours.error().message;
    std::string out;
    const auto save = [&](const char* name) {
      auto r = ours->execute("INSERT INTO staff (name) VALUES (?1)", name);
      const UserError told = r ? UserError("ok") : user_error_text(r.error());
      out += r ? std::string(told) : told + " " + std::string(failure_code(told.kind));
      out += "\n";
    };
    save("前");
    ::chmod(folder.c_str(), 0600);
    save("間");
    ::chmod(folder.c_str(), 0700);
    save("後");
    return out + names(*ours);
  });
  ASSERT_TRUE(told) << "the ordinary user's work did not end";
  // In the words of the store's place that this user may not use, not as a store replaced.
  const UserError no_right = user_error_text(Error::from_errno(EACCES));
  EXPECT_EQ(*told, "ok\n" + no_right + " " + std::string(failure_code(no_right.kind)) + "\nok\n前,後");
  EXPECT_EQ(no_right.kind, FailureKind::place);
}

}  // namespace
}  // namespace harvo::db
