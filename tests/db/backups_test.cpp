#include "db/backups.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>

#include "db/child_process.hpp"
#include "db/file_size_limit.hpp"
#include "db/open_store.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "json/write_values.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::query_int;
using testing::TempFolder;
using testing::TemporaryFolderAt;

// A copy to a path as a command writes it: its folder opened first, the scratch folder in the
// store's.
Result<void> backup_to(Connection& c, const fs::path& path) {
  auto target = files::open_chosen_target(path);
  if (!target) return std::unexpected(target.error());
  return make_backup_file(c, *target);
}

Connection open_file(const fs::path& file) {
  auto c = open_and_migrate(file);
  EXPECT_TRUE(c) << c.error().message;
  return std::move(*c);
}

// The most memory this process has held at once, in KiB.
std::int64_t peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(Backups, CopyIncludesUncheckpointedChangesAndOddPaths) {
  TempFolder dir;
  Connection c = open_file(dir / "shift.db");
  ASSERT_TRUE(c.exec("PRAGMA wal_autocheckpoint = 0"));
  ASSERT_TRUE(c.execute("INSERT INTO staff (name) VALUES (?1)", "佐藤"));
  ASSERT_GT(fs::file_size(dir / "shift.db-wal"), 0u);
  fs::create_directory(dir / "it's here");
  // A quote, a URI look-alike and a statement-like tail in the name change nothing.
  for (const fs::path& target : {dir / "it's here" / "a.hrvbk", dir / "file:b.hrvbk?mode=memory",
                                 dir / "c'); DROP TABLE staff; --.hrvbk", dir / "no-extension"}) {
    auto r = backup_to(c, target);
    ASSERT_TRUE(r) << target << ": " << r.error().message;
    EXPECT_EQ(query_int(target, "SELECT COUNT(*) FROM staff"), 1) << target;
    EXPECT_EQ(query_int(target, "SELECT MAX(version) FROM schema_version"), 14);
  }
  EXPECT_TRUE(fs::exists(dir / "no-extension"));
  for (const auto& name : names_in(dir.path())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  EXPECT_EQ(*c.query_value<std::int64_t>("SELECT COUNT(*) FROM staff"), 1);
}

// A copy is one file by itself: its header says that no log belongs to it, so it opens as it lies,
// and it holds what the store holds, rows that are still only in the store's log included (as a
// program killed during its work leaves them for start-up's daily copy).
TEST(Backups, ACopyStandsAloneWithTheRowsOfTheStoresLog) {
  TempFolder dir;
  testing::make_store_with_log(dir / "shift.db");
  Connection c = open_file(dir / "shift.db");
  auto file_alone = Connection::open(dir / "shift.db", OpenMode::read_only_file_alone);
  ASSERT_TRUE(file_alone);
  ASSERT_EQ(*file_alone->query_value<std::int64_t>("SELECT COUNT(*) FROM staff"), 1);
  file_alone = Connection();

  fs::create_directory(dir / "usb");
  const fs::path copy = dir / "usb" / "a.hrvbk";
  ASSERT_TRUE(backup_to(c, copy));
  const std::string header = testing::read_file(copy).substr(0, 100);
  ASSERT_EQ(header.size(), 100u);
  // The versions with which the file is written and read: 1 for a file without a log, 2 with one.
  EXPECT_EQ(header[18], 1);
  EXPECT_EQ(header[19], 1);
  auto opened = Connection::open(copy, OpenMode::read_only);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened->query_value<std::string>("PRAGMA journal_mode"), "delete");
  auto names = opened->query_list("SELECT name FROM staff ORDER BY id", [](const Statement& s) { return s.text(0); });
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"前の人", "ログの人"}));
  opened = Connection();
  EXPECT_EQ(names_in(dir / "usb"), std::vector<std::string>{"a.hrvbk"});
}

// A copy goes from the disk to the disk: however large the store, the program's memory grows by
// a small part of it. Measured in a child of its own, whose peak no earlier work has raised.
TEST(Backups, ACopyHoldsLittleOfTheStoreInMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed blocks in its quarantine, so the peak is its own";
#endif
  constexpr std::int64_t kStoreMib = 40;
  TempFolder dir;
  const fs::path copy = dir / "copy.hrvbk";
  const auto grown_kib = testing::number_from_child([&]() -> std::int64_t {
    auto c = open_and_migrate(dir / "shift.db");
    // A few large rows in a table of the test's own make a large store quickly.
    if (!c || !c->exec("CREATE TABLE ballast (b BLOB)") ||
        !c->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                    "INSERT INTO ballast SELECT zeroblob(1048576) FROM n",
                    kStoreMib)) {
      return -1;
    }
    const std::int64_t before = peak_kib();
    if (!backup_to(*c, copy)) return -1;
    return peak_kib() - before;
  });
  ASSERT_TRUE(grown_kib.has_value() && *grown_kib >= 0);
  EXPECT_GT(fs::file_size(copy), static_cast<std::uintmax_t>(kStoreMib) << 20);
  EXPECT_LT(*grown_kib, (kStoreMib << 10) / 3) << "KiB grown while copying a store of " << kStoreMib << " MiB";
}

// A chosen path is written where it points or not at all: a missing folder is never made, least
// of all a chain of them. Automatic copies make only their own "backup" folder in the store's.
TEST(Backups, CopiesMakeNoFolderButTheirOwnBackupFolder) {
  TempFolder dir;
  Connection c = open_file(dir / "shift.db");
  auto chosen = backup_to(c, dir / "usb" / "deep" / "a.hrvbk");
  ASSERT_FALSE(chosen);
  EXPECT_FALSE(fs::exists(dir / "usb"));

  EXPECT_FALSE(make_auto_backup_file(c, auto_backup_path(dir / "gone", "2026-01-05_0000")));
  EXPECT_FALSE(fs::exists(dir / "gone"));
  ASSERT_TRUE(make_auto_backup_file(c, auto_backup_path(dir.path(), "2026-01-05_0000")));
  ASSERT_TRUE(make_auto_backup_file(c, auto_backup_path(dir.path(), "2026-01-06_0000")));
  EXPECT_EQ(names_in(dir / "backup"), (std::vector<std::string>{"auto-2026-01-05_0000.hrvbk", "auto-2026-01-06_0000.hrvbk"}));
  EXPECT_EQ(query_int(dir / "backup" / "auto-2026-01-05_0000.hrvbk", "SELECT MAX(version) FROM schema_version"), 14);

  testing::write_file(dir / "not a database", "bytes as they are");
  fs::create_directory(dir / "store2");
  ASSERT_TRUE(copy_auto_backup_file(dir / "not a database", auto_backup_path(dir / "store2", "x")));
  EXPECT_EQ(names_in(dir / "store2" / "backup"), std::vector<std::string>{"auto-x.hrvbk"});
  EXPECT_EQ(testing::read_file(dir / "store2" / "backup" / "auto-x.hrvbk"), "bytes as they are");
  EXPECT_FALSE(copy_auto_backup_file(dir / "not a database", auto_backup_path(dir / "gone", "x")));
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// A disk that fills up mid-copy (simulated with the file size limit, which binds root too).
TEST(Backups, FailedCopyLeavesTheTargetAsItWasAndNoTemporaryFile) {
  TempFolder dir;
  Connection c = open_file(dir / "shift.db");
  ASSERT_TRUE(c.execute("INSERT INTO staff (name) SELECT hex(randomblob(500)) FROM legal_setting"));
  ASSERT_TRUE(c.exec("INSERT INTO staff (name) SELECT name FROM staff; INSERT INTO staff (name) SELECT name FROM staff;"));
  testing::write_file(dir / "old.hrvbk", "earlier copy");

  Result<void> r, fresh;
  {
    testing::FileSizeLimit full_disk(16 * 1024);
    r = backup_to(c, dir / "old.hrvbk");
    fresh = backup_to(c, dir / "new.hrvbk");
  }

  ASSERT_FALSE(r);
  // The compact copy, made first in a private folder beside the store, is the first file to
  // outgrow the limit; the folder goes with it (the names below).
  EXPECT_EQ(r.error().kind, Error::Kind::database);
  ASSERT_FALSE(fresh);
  EXPECT_EQ(testing::read_file(dir / "old.hrvbk"), "earlier copy");
  EXPECT_FALSE(fs::exists(dir / "new.hrvbk"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"old.hrvbk", "shift.db", "shift.db-shm", "shift.db-wal"}));
}

// The compact copy is written straight into its new file beside the target, never in the system's
// temporary folder, which may be missing, full, or memory. Where the target's folder has gone
// since it was opened, no copy is made: the target's name is left as it was.
TEST(Backups, CopiesNeedNoTemporaryFolder) {
  TempFolder dir;
  Connection c = open_file(dir / "shift.db");
  ASSERT_TRUE(c.execute("INSERT INTO staff (name) VALUES (?1)", "佐藤"));
  testing::write_file(dir / "old.hrvbk", "earlier copy");
  const std::vector<std::string> store_files{"old.hrvbk", "shift.db", "shift.db-shm", "shift.db-wal"};
  {
    TemporaryFolderAt missing(dir / "gone");
    ASSERT_TRUE(backup_to(c, dir / "new.hrvbk"));
    ASSERT_TRUE(make_auto_backup_file(c, auto_backup_path(dir.path(), "2026-01-05_0000")));
  }
  EXPECT_EQ(query_int(dir / "new.hrvbk", "SELECT COUNT(*) FROM staff"), 1);
  EXPECT_EQ(query_int(dir / "backup" / "auto-2026-01-05_0000.hrvbk", "SELECT COUNT(*) FROM staff"), 1);
  fs::remove_all(dir / "backup");
  fs::remove(dir / "new.hrvbk");
  EXPECT_EQ(names_in(dir.path()), store_files);

  fs::create_directory(dir / "gone");
  testing::write_file(dir / "gone" / "old.hrvbk", "earlier copy");
  auto target = files::open_chosen_target(dir / "gone" / "old.hrvbk");
  ASSERT_TRUE(target);
  fs::rename(dir / "gone", dir / "moved");
  fs::create_directory(dir / "gone");
  fs::remove(dir / "moved" / "old.hrvbk");
  fs::remove(dir / "moved");
  auto r = make_backup_file(c, *target);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Error::Kind::file);
  EXPECT_EQ(names_in(dir / "gone"), std::vector<std::string>{});
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"gone", "old.hrvbk", "shift.db", "shift.db-shm", "shift.db-wal"}));
}

// A NUL in a chosen path would cut the name short at the operating system, so the copy would
// delete and replace the file named by the part before it.
TEST(Backups, PathWithANulIsRefusedAndTouchesNothing) {
  TempFolder dir;
  Connection c = open_file(dir / "shift.db");
  testing::write_file(dir / "keep.txt", "precious");
  for (const std::string& tail : {std::string("\0x", 2), std::string("\0", 1)}) {
    auto r = backup_to(c, fs::path((dir / "keep.txt").string() + tail));
    EXPECT_FALSE(r) << tail.size();
    EXPECT_TRUE(testing::read_file(dir / "keep.txt") == "precious") << tail.size();
  }
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"keep.txt", "shift.db", "shift.db-shm", "shift.db-wal"}));
}

TEST(Backups, PruningKeepsTheNewestOfEachGroup) {
  TempFolder dir;
  fs::create_directories(dir / "backup");
  auto touch = [&](const std::string& name) { testing::write_file(dir / "backup" / name, name); };
  for (int d = 1; d <= 12; ++d) touch("auto-2026-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "_0000.hrvbk");
  for (int m = 0; m < 7; ++m) touch("auto-2026-02-01_100" + std::to_string(m) + "-before-restore.hrvbk");
  for (int m = 0; m < 4; ++m) touch("auto-2026-03-01_100" + std::to_string(m) + "-before-update-v9.hrvbk");
  for (const char* other : {"auto-2026.txt", "manual.hrvbk", "AUTO-2020-01-01_0000.hrvbk", "auto-x.hrvbk.tmp"}) {
    touch(other);
  }
  prune_auto_backups(dir.path(), 10, {}, "2026-04-01_0000");
  auto left = names_in(dir / "backup");
  auto gone = [&](const std::string& name) { return std::find(left.begin(), left.end(), name) == left.end(); };
  EXPECT_EQ(left.size(), 12u + 7 + 4 + 4 - 2 - 2 - 1);
  EXPECT_TRUE(gone("auto-2026-01-01_0000.hrvbk") && gone("auto-2026-01-02_0000.hrvbk"));
  EXPECT_FALSE(gone("auto-2026-01-03_0000.hrvbk"));
  EXPECT_TRUE(gone("auto-2026-02-01_1000-before-restore.hrvbk") && gone("auto-2026-02-01_1001-before-restore.hrvbk"));
  EXPECT_TRUE(gone("auto-2026-03-01_1000-before-update-v9.hrvbk"));
  for (const char* other : {"auto-2026.txt", "manual.hrvbk", "AUTO-2020-01-01_0000.hrvbk", "auto-x.hrvbk.tmp"}) {
    EXPECT_FALSE(gone(other)) << other;
  }
  // Nothing to do in a folder without "backup".
  prune_auto_backups(dir / "none", 10, {}, "2026-04-01_0000");
}

// Labels "<year-month>-<day>_<tail>" of `count` days from `first_day` on, oldest first.
std::vector<std::string> days(const std::string& year_month, int first_day, int count, const std::string& tail) {
  std::vector<std::string> labels;
  for (int day = first_day; day < first_day + count; ++day) {
    labels.push_back(year_month + (day < 10 ? "-0" : "-") + std::to_string(day) + tail);
  }
  return labels;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Copies stamped later than now (a clock set back, a data folder from a PC whose clock ran ahead)
// stay, and count toward no group: the copies stamped now or earlier are pruned as if they were
// absent, oldest first, never the one just made. A stamp that cannot be read, of a label or of now,
// is never later.
TEST(Backups, PruningLeavesCopiesStampedLaterAlone) {
  const std::string now = "2026-06-01_1200";
  struct Case {
    const char* what;
    std::string now;
    std::vector<std::string> labels;
    std::vector<std::string> gone;
    std::string just_made;
  };
  const std::vector<Case> cases = {
      {"later pre-restore copies", now,
       joined({days("2027-01", 10, 11, "_1200-before-restore"), days("2026-05", 10, 6, "_1200-before-restore")}),
       {"2026-05-10_1200-before-restore"}},
      {"later plain copies", now,
       joined({days("2027-01", 10, 11, "_0000"), {"2027-02-01_0900-before-company"}, days("2026-05", 10, 10, "_0000")}),
       {}},
      {"later pre-update copies", now,
       joined({days("2026-06", 2, 3, "_0900-before-update-v9"), days("2026-05", 10, 4, "_0900-before-update-v9")}),
       {"2026-05-10_0900-before-update-v9"}},
      {"a copy of this minute counts, one of the next does not", now,
       joined({{"2026-06-01_1201-before-restore", "2026-06-01_1200-before-restore"},
               days("2026-05", 10, 5, "_1200-before-restore")}),
       {"2026-05-10_1200-before-restore"}},
      {"the copy just made stays", now,
       joined({days("2026-07", 1, 5, "_1200-before-restore"), days("2026-05", 10, 7, "_1200-before-restore")}),
       {"2026-05-11_1200-before-restore", "2026-05-12_1200-before-restore"}, "2026-05-10_1200-before-restore"},
      {"labels without a stamp count as earlier", now,
       joined({{"unknown-before-restore", "2026-6-30_1200-before-restore"}, days("2026-05", 10, 4, "_1200-before-restore"),
               {"x"}, days("2026-05", 10, 10, "_0000")}),
       {"2026-05-10_1200-before-restore", "2026-05-10_0000"}},
      {"now without a stamp: nothing is later", "unknown", days("2027-01", 10, 6, "_1200-before-restore"),
       {"2027-01-10_1200-before-restore"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    fs::create_directories(dir / "backup");
    for (const std::string& label : c.labels) testing::write_file(auto_backup_path(dir.path(), label), label);
    prune_auto_backups(dir.path(), 10, c.just_made.empty() ? fs::path() : auto_backup_path(dir.path(), c.just_made),
                       c.now);
    std::vector<std::string> expected;
    for (const std::string& label : c.labels) {
      if (std::find(c.gone.begin(), c.gone.end(), label) == c.gone.end()) {
        expected.push_back(auto_backup_path(dir.path(), label).filename().string());
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir / "backup"), expected);
  }
}

TEST(Backups, ListingReadsNamesAndOrdersNewestFirst) {
  TempFolder dir;
  ASSERT_TRUE(list_auto_backups(dir.path()));
  EXPECT_TRUE(list_auto_backups(dir.path())->empty());
  fs::create_directories(dir / "backup");
  struct Case {
    std::string name;
    std::optional<std::string> made_at;
  };
  std::vector<Case> cases = {
      {"auto-2026-01-05_0000.hrvbk", "2026-01-05_0000"},
      {"auto-2026-01-05_1432-before-restore.hrvbk", "2026-01-05_1432-before-restore"},
      {"auto-2026-01-05_1432-before-restore-2.hrvbk", "2026-01-05_1432-before-restore-2"},
      {"auto-2026-01-05_1432-before-update-v9.hrvbk", "2026-01-05_1432-before-update-v9"},
      {"auto-2026-01-05_1432.hrvbk", "2026-01-05_1432"},
      {"auto-x.hrvbk", "x"},
      {"auto-.hrvbk", ""},
      {"auto-2025hrvbk", "2025"},
      {"auto-2025-04-01_0930.hrvbk.tmp", std::nullopt},
      {"AUTO-2025-04-01_0930.hrvbk", std::nullopt},
      {"manual.hrvbk", std::nullopt},
      {"auto-\xff\xfe.hrvbk", std::nullopt},
  };
  for (const auto& c : cases) testing::write_file(dir / "backup" / c.name, std::string(c.name.size(), 'b'));
  auto listed = list_auto_backups(dir.path());
  ASSERT_TRUE(listed) << listed.error().message;
  const std::vector<BackupEntry>& list = *listed;
  std::vector<std::string> made;
  for (const auto& e : list) {
    made.push_back(e.made_at);
    EXPECT_EQ(e.bytes, fs::path(e.path).filename().string().size());
    EXPECT_EQ(fs::path(e.path).parent_path(), dir / "backup");
  }
  EXPECT_EQ(made, (std::vector<std::string>{"x", "2026-01-05_1432-before-update-v9", "2026-01-05_1432-before-restore-2",
                                            "2026-01-05_1432-before-restore", "2026-01-05_1432", "2026-01-05_0000",
                                            "2025", ""}));
  EXPECT_EQ(json::to_json_text(list.back()),
            R"({"path":")" + (dir / "backup" / "auto-.hrvbk").string() + R"(","madeAt":"","bytes":11,"auto":true})");
}

// Copies of one minute list by their number read as a number, newest first: twelve restores in one
// minute list as "-12" ... "-2" and then the first, after the minute's copy before an update and
// before its bare stamp; a day's copy follows the later minutes of its day.
TEST(Backups, CopiesOfOneMinuteListByTheirNumber) {
  TempFolder dir;
  fs::create_directories(dir / "backup");
  const std::string minute = "2026-01-05_1432";
  std::vector<std::string> newest_first{minute + "-before-update-v9"};
  for (int n = 12; n >= 2; --n) newest_first.push_back(minute + "-before-restore-" + std::to_string(n));
  for (const std::string& label : {minute + "-before-restore", minute, std::string("2026-01-05_0930-before-restore-10"),
                                   std::string("2026-01-05_0930-before-restore-9"), std::string("2026-01-05_0000")}) {
    newest_first.push_back(label);
  }
  for (const std::string& label : newest_first) testing::write_file(auto_backup_path(dir.path(), label), label);
  auto list = list_auto_backups(dir.path());
  ASSERT_TRUE(list) << list.error().message;
  std::vector<std::string> listed;
  for (const BackupEntry& e : *list) listed.push_back(e.made_at);
  EXPECT_EQ(listed, newest_first);
}

// No folder yet is no copy yet; a folder that is there and cannot be read may hold every copy, and
// a list of none would tell the user there is nothing to restore.
TEST(Backups, AListingThatCannotReadTheFolderFailsRatherThanListNone) {
  TempFolder dir;
  testing::write_file(dir / "backup", "a file where the folder of copies belongs");
  auto list = list_auto_backups(dir.path());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().sys_errno, ENOTDIR);
}

TEST(Backups, CheckTellsOursFromNewerAndForeignFiles) {
  TempFolder dir;
  testing::write_file(dir / "text.hrvbk", "just text");
  testing::write_file(dir / "empty.hrvbk", "");
  { ASSERT_TRUE(Connection::open(dir / "other.hrvbk")->exec("CREATE TABLE schema_version (version); INSERT INTO schema_version VALUES (3);")); }
  testing::make_store_file(dir / "v0.hrvbk", 0);
  testing::make_store_file(dir / "v15.hrvbk", 15);
  testing::make_store_file(dir / "v9.hrvbk", 9,
                           "INSERT INTO staff (id, name) VALUES (1, 'a'), (2, 'b');"
                           "INSERT INTO shift_assignment (staff_id, date, kind) VALUES (1, '2026-01-05', 'rest');");
  testing::make_store_file(dir / "v2.hrvbk", 2, "INSERT INTO staff (name) VALUES ('a');");
  struct Case {
    const char* file;
    const char* json;
  };
  for (const Case& c : {
           Case{"text.hrvbk", R"({"kind":"not_ours","version":null,"staff":null,"shifts":null})"},
           Case{"empty.hrvbk", R"({"kind":"not_ours","version":null,"staff":null,"shifts":null})"},
           Case{"other.hrvbk", R"({"kind":"not_ours","version":null,"staff":null,"shifts":null})"},
           Case{"v0.hrvbk", R"({"kind":"not_ours","version":null,"staff":null,"shifts":null})"},
           Case{"v15.hrvbk", R"({"kind":"too_new","version":15,"staff":null,"shifts":null})"},
           Case{"v9.hrvbk", R"({"kind":"ok","version":9,"staff":2,"shifts":1})"},
           Case{"v2.hrvbk", R"({"kind":"ok","version":2,"staff":1,"shifts":null})"},
       }) {
    std::string before = testing::read_file(dir / c.file);
    auto check = check_backup(dir / c.file, dir.path());
    ASSERT_TRUE(check) << c.file;
    EXPECT_EQ(json::to_json_text(*check), c.json) << c.file;
    EXPECT_EQ(testing::read_file(dir / c.file), before) << c.file;
  }
  // Nothing read, nothing judged: a file that is not there is no answer of the file's.
  auto missing = check_backup(dir / "missing.hrvbk", dir.path());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().why, Unimported::Why::missing);
  EXPECT_FALSE(fs::exists(dir / "missing.hrvbk"));
  auto folder = check_backup(dir.path(), dir.path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->kind, "not_ours");
}

// A link at a copy's log name is no log of the copy: SQLite follows no link there and so cannot read
// the copy, and the check says so rather than read another store's log (whose rows would apply to
// a copy of that store's own file) as the copy's.
TEST(Backups, ALinkAtACopysLogIsNotReadAsItsLog) {
  TempFolder dir;
  const fs::path other = dir / "other.db";
  testing::make_store_file(other, kSchemaVersion);
  ASSERT_TRUE(testing::killed_in_child([&] {
    auto c = Connection::open(other);
    if (c && c->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                     "INSERT INTO staff (name) VALUES ('よその人')")) {
      std::raise(SIGKILL);
    }
  }));
  const fs::path copy = dir / "copy.hrvbk";
  fs::copy_file(other, copy);
  fs::create_symlink(wal_path(other), wal_path(copy));
  auto check = check_backup(copy, dir.path());
  ASSERT_FALSE(check) << check->staff.value_or(-1);
  EXPECT_EQ(check.error().why, Unimported::Why::unreadable);
  EXPECT_EQ(query_int(other, "SELECT count(*) FROM staff"), 1);
}

// A copy the user may not reach is told so, as a copy the user may not read is: never as a file
// that is no copy of ours. Such are a copy in a folder the user may not enter (another user's, of
// mode 0700), and one chosen through another user's link in a shared folder (root's, sticky,
// everyone may write in), at its name or at a folder on the way to it, which the system would not
// follow for the user either. Where the tests
// run as root, who enters any folder, the check of the folder runs as another user; otherwise as
// this one, whom a folder of mode 0000 keeps out as well, and the link, which only root can give
// another user, is left out. The copy itself, chosen by its own path, is checked as any other.
TEST(Backups, ACopyTheUserMayNotReachIsDenied) {
  TempFolder dir;
  fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
  const fs::path copy = dir / "locked" / "copy.hrvbk";
  testing::make_store_file(copy, kSchemaVersion, "INSERT INTO staff (name) VALUES ('控えの人')");
  const auto denied = [&](const fs::path& chosen) {
    auto check = check_backup(chosen, dir.path());
    return !check && check.error().why == Unimported::Why::denied;
  };
  if (testing::may_act_as_another_user()) {
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    const fs::path their_link = shared / "copy.hrvbk";
    fs::create_symlink(copy, their_link);
    ASSERT_EQ(::lchown(their_link.c_str(), testing::kAnotherUser, testing::kAnotherGroup), 0);
    const fs::path their_folder_link = shared / "locked";
    fs::create_directory_symlink(dir / "locked", their_folder_link);
    ASSERT_EQ(::lchown(their_folder_link.c_str(), testing::kAnotherUser, testing::kAnotherGroup), 0);
    fs::permissions(dir / "locked", fs::perms::owner_all);
    struct Case {
      const char* what;
      std::function<bool()> denied;
    };
    const Case cases[] = {
        {"a folder of another user's", [&] { return testing::as_another_user([&] { return denied(copy); }); }},
        {"another user's link in a shared folder", [&] { return denied(their_link); }},
        {"another user's link to its folder in a shared folder",
         [&] { return denied(their_folder_link / "copy.hrvbk"); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.denied()) << c.what;
  } else {
    fs::permissions(dir / "locked", fs::perms::none);
    EXPECT_TRUE(denied(copy));
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
  auto check = check_backup(copy, dir.path());
  ASSERT_TRUE(check);
  EXPECT_EQ(check->staff, 1);
}

TEST(Backups, StampsAndNames) {
  std::string stamp = backup_stamp_now();
  ASSERT_EQ(stamp.size(), 15u) << stamp;
  EXPECT_EQ(stamp[10], '_');
  EXPECT_EQ(daily_label(stamp), stamp.substr(0, 10) + "_0000");
  EXPECT_EQ(daily_label("unknown"), "unknown_0000");
  EXPECT_EQ(auto_backup_path("/d", "2026-01-05_0000"), fs::path("/d/backup/auto-2026-01-05_0000.hrvbk"));
  Connection closed;
  EXPECT_EQ(backup_stamp(closed), "unknown");
}

}  // namespace
}  // namespace harvo::db
