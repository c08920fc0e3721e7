#include "db/open_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

#include "db/backups.hpp"
#include "db/failing_sqlite_reads.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/read_only_mount.hpp"
#include "files/small_disk.hpp"
#include "text/text_pattern.hpp"

namespace harvo::db {
namespace {

using testing::names_in;
using testing::query_int;
using testing::TempFolder;

std::int64_t value(Connection& c, const std::string& sql) {
  auto v = c.query_value<std::int64_t>(sql);
  EXPECT_TRUE(v) << sql;
  return v ? *v : -1;
}

TEST(OpenStore, EmptyFolderGetsASeededFileAndNoCopy) {
  TempFolder dir;
  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, OpenStatus::ok);
  EXPECT_EQ(value(opened->conn, "SELECT MAX(version) FROM schema_version"), 14);
  EXPECT_EQ(value(opened->conn, "SELECT COUNT(*) FROM legal_setting"), 29);
  EXPECT_EQ(value(opened->conn, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(*opened->conn.query_value<std::string>("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(store_db_folder(opened->conn, "/elsewhere"), dir.path());
  EXPECT_FALSE(std::filesystem::exists(dir / "backup"));
}

// Every older version: its data is copied as it was, then the file is upgraded in place.
TEST(OpenStore, OlderFilesAreCopiedAsTheyWereThenUpgraded) {
  for (int k = 0; k < kSchemaVersion; ++k) {
    TempFolder dir;
    testing::make_store_file(dir / "shift.db", k, k >= 1 ? "INSERT INTO staff (name) VALUES ('佐藤');" : "");
    auto opened = open_store_db(dir.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, OpenStatus::ok) << k;
    EXPECT_EQ(value(opened->conn, "SELECT MAX(version) FROM schema_version"), 14) << k;
    EXPECT_EQ(value(opened->conn, "SELECT COUNT(*) FROM staff"), k >= 1 ? 1 : 0) << k;

    auto copies = names_in(dir / "backup");
    if (k == 0) {
      EXPECT_TRUE(copies.empty()) << "an empty version table gets no copy";
      continue;
    }
    ASSERT_EQ(copies.size(), 1u) << k;
    EXPECT_TRUE(testing::Pattern("auto-" + testing::kStampPattern + "-before-update-v" + std::to_string(k) + R"(\.hrvbk)")
                    .matches_whole(copies[0]))
        << copies[0];
    auto copy = dir / "backup" / copies[0];
    EXPECT_EQ(query_int(copy, "SELECT MAX(version) FROM schema_version"), k);
    EXPECT_EQ(query_int(copy, "SELECT COUNT(*) FROM staff"), 1) << k;
    // Opened again at the current version: no further copy.
    opened->conn = Connection();
    ASSERT_TRUE(open_store_db(dir.path()));
    EXPECT_EQ(names_in(dir / "backup").size(), 1u) << k;
  }
}

TEST(OpenStore, NewerFileIsLeftUntouchedAndAFallbackRunsInMemory) {
  TempFolder dir;
  testing::make_store_file(dir / "shift.db", 15, "UPDATE store SET name = '未来';");
  std::string before = testing::read_file(dir / "shift.db");
  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, OpenStatus::too_new);
  EXPECT_EQ(trouble_text(opened->status), "too_new");
  EXPECT_FALSE(opened->conn.filename());
  EXPECT_EQ(value(opened->conn, "SELECT MAX(version) FROM schema_version"), 14);
  EXPECT_EQ(value(opened->conn, "SELECT COUNT(*) FROM role"), 4);
  // The fallback refuses what a file refuses.
  EXPECT_EQ(value(opened->conn, "PRAGMA foreign_keys"), 1);
  EXPECT_FALSE(opened->conn.exec("INSERT INTO staff_role VALUES (99, 99)"));
  EXPECT_EQ(testing::read_file(dir / "shift.db"), before);
  EXPECT_EQ(query_int(dir / "shift.db", "SELECT MAX(version) FROM schema_version"), 15);
}

std::string set_aside_name(const std::filesystem::path& dir) { return testing::set_aside_name(dir, "よめませんでした"); }

TEST(OpenStore, UnreadableFileIsSetAsideAndAFreshOneMade) {
  TempFolder dir;
  testing::write_file(dir / "shift.db", "これはデータベースではありません");
  testing::write_file(dir / "shift-よめませんでした-older.db", "an earlier start's file");
  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, OpenStatus::broken);
  EXPECT_EQ(trouble_text(opened->status), "broken");
  EXPECT_EQ(store_db_folder(opened->conn, "/elsewhere"), dir.path());
  EXPECT_EQ(value(opened->conn, "SELECT COUNT(*) FROM shift_pattern"), 3);
  std::string aside = set_aside_name(dir.path());
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(testing::read_file(dir / aside), "これはデータベースではありません");
  EXPECT_EQ(testing::read_file(dir / "shift-よめませんでした-older.db"), "an earlier start's file");

  // Broken again within the same minute: the first set-aside file is kept, not overwritten.
  opened->conn = Connection();
  testing::write_file(dir / "shift.db", "second broken file");
  auto again = open_store_db(dir.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, OpenStatus::broken);
  EXPECT_EQ(testing::read_file(dir / aside), "これはデータベースではありません");
  int asides = 0;
  for (const auto& name : names_in(dir.path())) asides += name.ends_with(".db") && name.starts_with("shift-");
  EXPECT_EQ(asides, 3);
}

// When SQLite cannot open the file at all, its log files are still the file's: they move with
// it under the same name and are never deleted.
TEST(OpenStore, LogFilesGoAsideWithTheFile) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "shift.db");
  testing::write_file(dir / "shift.db" / "inside", "x");
  testing::write_file(dir / "shift.db-wal", "wal bytes");
  testing::write_file(dir / "shift.db-shm", "shm bytes");
  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, OpenStatus::broken);
  std::string aside = set_aside_name(dir.path());
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(testing::read_file(dir / aside / "inside"), "x");
  EXPECT_EQ(testing::read_file(dir / (aside + "-wal")), "wal bytes");
  EXPECT_EQ(testing::read_file(dir / (aside + "-shm")), "shm bytes");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "shift.db"));
}

TEST(OpenStore, FileWhoseMigrationFailsCountsAsBroken) {
  TempFolder dir;
  // Tables but no recorded version: step 1 cannot run.
  {
    auto c = Connection::open(dir / "shift.db");
    ASSERT_TRUE(c && c->exec("CREATE TABLE store (id INTEGER); INSERT INTO store VALUES (7);"));
  }
  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, OpenStatus::broken);
  EXPECT_EQ(value(opened->conn, "SELECT id FROM store"), 1);
}

using Names = std::vector<std::string>;
const Names kThreePeople{"佐藤", "鈴木", "高橋"};

Names staff_names(Connection& c) {
  auto names = c.query_list("SELECT name FROM staff ORDER BY id", [](const Statement& s) { return s.text(0); });
  return names ? *names : Names{"<" + names.error().message + ">"};
}

// A store as the program leaves it when it stops: three people saved, its log folded in.
void make_store_of_three(const std::filesystem::path& folder) {
  auto conn = open_and_migrate(folder / "shift.db");
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("INSERT INTO staff (name) VALUES ('佐藤'), ('鈴木'), ('高橋')"));
}

// A trouble that keeps a store from opening and is no fault of its file. `make` makes the store
// of three in the folder, then the trouble, runs `during` while it lasts and `after` once it has
// passed; false when this system cannot make it (no right to mount).
using Step = std::function<void()>;
struct Trouble {
  const char* what;
  std::function<bool(const std::filesystem::path& folder, const Step& during, const Step& after)> make;
  TroubleCause cause;  // what the page is told
};

const Trouble kTroubles[] = {
    {"full disk",
     [](const std::filesystem::path& folder, const Step& during, const Step& after) {
       testing::SmallDisk disk(folder, 2 << 20);
       if (!disk.mounted()) return false;
       make_store_of_three(folder);
       testing::fill_disk(folder / "ballast");
       during();
       std::filesystem::remove(folder / "ballast");
       after();
       return true;
     },
     TroubleCause::full},
    {"read-only disk",
     [](const std::filesystem::path& folder, const Step& during, const Step& after) {
       make_store_of_three(folder);
       {
         testing::ReadOnlyMount disc(folder);
         if (!disc.read_only()) return false;
         during();
       }
       after();
       return true;
     },
     TroubleCause::not_writable},
    {"held by another program",
     [](const std::filesystem::path& folder, const Step& during, const Step& after) {
       make_store_of_three(folder);
       {
         auto holder = Connection::open(folder / "shift.db");
         EXPECT_TRUE(holder && holder->exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"
                                            "SELECT COUNT(*) FROM staff"));
         during();
       }
       after();
       return true;
     },
     TroubleCause::held},
    {"disk that fails at its first read",
     [](const std::filesystem::path& folder, const Step& during, const Step& after) {
       make_store_of_three(folder);
       {
         testing::FailingSqliteReads failing(folder / "shift.db", 0);
         EXPECT_TRUE(failing.on());
         during();
       }
       after();
       return true;
     },
     TroubleCause::disk},
    // SQLite reports this one as a damaged file.
    {"disk that fails past the first page",
     [](const std::filesystem::path& folder, const Step& during, const Step& after) {
       make_store_of_three(folder);
       {
         testing::FailingSqliteReads failing(folder / "shift.db", 4096);
         EXPECT_TRUE(failing.on());
         during();
       }
       after();
       return true;
     },
     TroubleCause::disk},
};

// The program runs on the in-memory stand-in with the file as it was, and once the trouble has
// passed the next start opens the store with its people.
TEST(OpenStore, TroubleThatIsNoFaultOfTheFileLeavesItInPlace) {
  std::string not_made;
  for (const Trouble& t : kTroubles) {
    TempFolder dir;
    const std::filesystem::path store = dir / "shift.db";
    const auto during = [&] {
      const std::string bytes = testing::read_file(store);
      auto opened = open_store_db(dir.path());
      ASSERT_TRUE(opened) << t.what;
      EXPECT_EQ(opened->status, OpenStatus::readonly) << t.what;
      EXPECT_EQ(opened->cause, t.cause) << t.what;
      EXPECT_FALSE(opened->conn.filename()) << t.what;
      EXPECT_EQ(set_aside_name(dir.path()), "") << t.what;
      EXPECT_TRUE(testing::read_file(store) == bytes) << t.what;
    };
    const auto after = [&] {
      auto opened = open_store_db(dir.path());
      ASSERT_TRUE(opened) << t.what;
      EXPECT_EQ(opened->status, OpenStatus::ok) << t.what;
      EXPECT_EQ(staff_names(opened->conn), kThreePeople) << t.what;
      EXPECT_EQ(set_aside_name(dir.path()), "") << t.what;
    };
    if (!t.make(dir.path(), during, after)) not_made += std::string(" ") + t.what;
  }
  if (!not_made.empty()) GTEST_SKIP() << "no right to mount for:" << not_made;
}

// A damaged store is the file's own fault: it goes aside as it is and a fresh store is made.
TEST(OpenStore, DamagedStoreIsSetAside) {
  struct Damage {
    const char* what;
    std::function<void(const std::filesystem::path& file)> make;
  };
  const Damage damages[] = {
      {"cut short after its first page", [](const auto& file) { std::filesystem::resize_file(file, 4096); }},
      {"a page overwritten",
       [](const auto& file) {
         const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         const std::string junk(4096, '\xff');
         EXPECT_EQ(::pwrite(fd, junk.data(), junk.size(), 4096), 4096);
         ::close(fd);
       }},
  };
  for (const Damage& d : damages) {
    TempFolder dir;
    make_store_of_three(dir.path());
    d.make(dir / "shift.db");
    const std::string damaged = testing::read_file(dir / "shift.db");
    auto opened = open_store_db(dir.path());
    ASSERT_TRUE(opened) << d.what;
    EXPECT_EQ(opened->status, OpenStatus::broken) << d.what;
    EXPECT_EQ(staff_names(opened->conn), Names{}) << d.what;
    const std::string aside = set_aside_name(dir.path());
    ASSERT_FALSE(aside.empty()) << d.what;
    EXPECT_TRUE(testing::read_file(dir / aside) == damaged) << d.what;
  }
}

namespace fs = std::filesystem;

// Things that can stand at a file's name and that SQLite can never open as a store or its log.
struct NoFile {
  const char* what;
  std::function<void(const fs::path& name)> make;
  fs::file_type type;  // as it stands there, links not followed
  // At the store's name, a link to a store that is out of reach for now: left where it is (the
  // start-up cases in tests/startup/store_place_test.cpp).
  bool may_come_back = false;
};

void make_socket(const fs::path& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(name.string().size(), sizeof(address.sun_path));
  std::copy_n(name.c_str(), name.string().size(), address.sun_path);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

const NoFile kNoFiles[] = {
    {"a link to itself", [](const fs::path& n) { fs::create_symlink(n.filename(), n); }, fs::file_type::symlink},
    {"a link into a folder that is not there (a disk not mounted)",
     [](const fs::path& n) { fs::create_symlink(n.parent_path() / "unmounted" / "shift.db", n); },
     fs::file_type::symlink, true},
    {"a FIFO", [](const fs::path& n) { ASSERT_EQ(::mkfifo(n.c_str(), 0644), 0); }, fs::file_type::fifo},
    {"a socket", make_socket, fs::file_type::socket},
    {"a link to a device", [](const fs::path& n) { fs::create_symlink("/dev/null", n); }, fs::file_type::symlink},
    {"a folder",
     [](const fs::path& n) {
       fs::create_directory(n);
       testing::write_file(n / "inside", "x");
     },
     fs::file_type::directory},
};

fs::file_type type_at(const fs::path& p) { return fs::symlink_status(p).type(); }

// Such a name would keep every start off the disk: it goes aside like a file that is no database,
// as it is, and the program starts on a fresh store that the next start opens.
TEST(OpenStore, ANameThatCanNeverBeAStoreIsSetAside) {
  for (const NoFile& no : kNoFiles) {
    if (no.may_come_back) continue;
    TempFolder dir;
    no.make(dir / "shift.db");
    auto opened = open_store_db(dir.path());
    ASSERT_TRUE(opened) << no.what;
    EXPECT_EQ(opened->status, OpenStatus::broken) << no.what;
    EXPECT_EQ(store_db_folder(opened->conn, "/elsewhere"), dir.path()) << no.what;
    EXPECT_EQ(value(opened->conn, "SELECT COUNT(*) FROM shift_pattern"), 3) << no.what;
    EXPECT_EQ(type_at(dir / "shift.db"), fs::file_type::regular) << no.what;
    const std::string aside = set_aside_name(dir.path());
    ASSERT_FALSE(aside.empty()) << no.what;
    EXPECT_EQ(type_at(dir / aside), no.type) << no.what;

    ASSERT_TRUE(opened->conn.exec("INSERT INTO staff (name) VALUES ('新しい人')")) << no.what;
    opened->conn = Connection();
    auto again = open_store_db(dir.path());
    ASSERT_TRUE(again) << no.what;
    EXPECT_EQ(again->status, OpenStatus::ok) << no.what;
    EXPECT_EQ(staff_names(again->conn), Names{"新しい人"}) << no.what;
    EXPECT_EQ(type_at(dir / aside), no.type) << no.what;
  }
}

// What blocks the names of the store's log or its index is none of the store's: it goes aside
// alone, under a name of its own that no store has, and the store opens whole, with every row, and
// no trouble. SQLite follows no link there, so a link to a file blocks them too.
TEST(OpenStore, WhatBlocksTheLogsNamesNeverSetsTheStoreAside) {
  std::vector<NoFile> blockers(std::begin(kNoFiles), std::end(kNoFiles));
  blockers.push_back({"a link to a file",
                      [](const fs::path& n) {
                        testing::write_file(n.parent_path() / "elsewhere", "");
                        fs::create_symlink("elsewhere", n);
                      },
                      fs::file_type::symlink});
  for (const std::string ending : {"-wal", "-shm"}) {
    for (const NoFile& no : blockers) {
      TempFolder dir;
      make_store_of_three(dir.path());
      const fs::path blocker = dir / ("shift.db" + ending);
      no.make(blocker);
      auto opened = open_store_db(dir.path());
      ASSERT_TRUE(opened) << ending << " " << no.what;
      EXPECT_EQ(opened->status, OpenStatus::ok) << ending << " " << no.what;
      EXPECT_EQ(staff_names(opened->conn), kThreePeople) << ending << " " << no.what;
      EXPECT_EQ(set_aside_name(dir.path()), "") << ending << " " << no.what;
      const std::string aside = testing::log_aside_name(dir.path(), "shift.db" + ending);
      ASSERT_FALSE(aside.empty()) << ending << " " << no.what;
      EXPECT_EQ(type_at(dir / aside), no.type) << ending << " " << no.what;
    }
  }
}

TEST(OpenStore, FolderWhereNothingCanBeWrittenRunsInMemory) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "data");
  testing::Unwritable lock(dir / "data");
  if (!lock.ok()) GTEST_SKIP() << "the file system has no immutable flag";
  auto opened = open_store_db(dir / "data");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, OpenStatus::readonly);
  EXPECT_FALSE(opened->conn.filename());
  EXPECT_EQ(value(opened->conn, "SELECT COUNT(*) FROM need_default"), 12);
  EXPECT_EQ(value(opened->conn, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(store_db_folder(opened->conn, dir / "data"), dir / "data");
  EXPECT_TRUE(names_in(dir / "data").empty());
}

TEST(OpenStore, ReadingTheVersionChangesNothing) {
  TempFolder dir;
  EXPECT_FALSE(read_schema_version(dir / "shift.db"));
  EXPECT_FALSE(std::filesystem::exists(dir / "shift.db"));
  testing::write_file(dir / "text.db", "hello");
  EXPECT_FALSE(read_schema_version(dir / "text.db"));
  EXPECT_EQ(testing::read_file(dir / "text.db"), "hello");
  { ASSERT_TRUE(Connection::open(dir / "plain.db")->exec("CREATE TABLE t (v)")); }
  EXPECT_FALSE(read_schema_version(dir / "plain.db"));
  testing::make_store_file(dir / "v0.db", 0);
  EXPECT_EQ(read_schema_version(dir / "v0.db"), 0);
  testing::make_store_file(dir / "v12.db", 12);
  EXPECT_EQ(read_schema_version(dir / "v12.db"), 12);
}

TEST(OpenStore, SameFolderComparesComponents) {
  EXPECT_TRUE(same_folder("/a/b", "/a/b/"));
  EXPECT_TRUE(same_folder("/a//b", "/a/b"));
  EXPECT_TRUE(same_folder("/a/./b", "/a/b"));
  EXPECT_FALSE(same_folder("/a/b", "/a/b/stores/2"));
  EXPECT_FALSE(same_folder("/a/b", "/a/bc"));
}

}  // namespace
}  // namespace harvo::db
