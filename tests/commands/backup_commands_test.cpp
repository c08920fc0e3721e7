#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "commands/made_copy.hpp"
#include "commands/store_commands_fixture.hpp"
#include "error_text.hpp"
#include "db/backups.hpp"
#include "db/child_process.hpp"
#include "db/migrations.hpp"
#include "db/open_store.hpp"
#include "db/other_program.hpp"
#include "db/step_hook.hpp"
#include "db/store_files.hpp"
#include "db/store_import.hpp"
#include "db/temp_folder.hpp"
#include "db/store_swap.hpp"
#include "files/folder_watcher.hpp"
#include "files/scratch_folder.hpp"
#include "files/read_only_mount.hpp"
#include "files/small_disk.hpp"
#include "text/text_pattern.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::kChosenHeld;
using testing::kStoreHeld;
using testing::made_copy;
using testing::names_in;
using testing::path_arg;
using testing::query_int;
using testing::query_text;
using testing::staff_named;
using testing::StartedProgram;

// A restore that the store's own place refuses (the system answers that it may not be changed),
// after the page's "元に戻せませんでした。いまのデータはそのままです。": why, and what ends it.
constexpr const char* kStorePlaceRefused =
    R"({"err":"店のデータを置いている場所に書き込む許可がないため、書き込めませんでした。店のデータとそのフォルダーを)"
    R"(読み書きできるようにしてから、このソフトを閉じて、もう一度開いてください。"})";
constexpr const char* kNotFound = R"({"err":"ファイルが見つかりませんでした。場所を確かめてください。"})";
constexpr const char* kOpenStoreItself =
    R"({"err":"選んだファイルは、いま使っている店のデータそのものです。前に保存したデータのファイルを選んでください。"})";

// Whether a backup list names an automatic copy in that store folder's "backup" folder.
bool lists_a_copy_in(const std::string& listed, const fs::path& store_folder) {
  return listed.find((store_folder / "backup" / "auto-").string()) != std::string::npos;
}


// What becomes of a chosen file.
enum class Taken {
  restored,
  refused,          // by the check and the restore
  refused_by_rows,  // by the restore alone: the check judges the file's shape, not its rows
};

// As the page does it: the check, then the restore. A copy of ours is restored (it holds
// "控えの人"); any other is refused before a copy is made or the store ("今の人") touched.
void check_then_restore(StartedProgram& p, const fs::path& file, Taken taken) {
  const auto copies_before = names_in(p.dir() / "backup");
  const std::string checked = p.call("check_backup", path_arg(file));
  const std::string restored = p.call("restore_backup", path_arg(file));
  if (taken == Taken::refused) {
    EXPECT_EQ(checked, R"({"ok":{"kind":"not_ours","version":null,"staff":null,"shifts":null}})");
  } else {
    EXPECT_TRUE(checked.starts_with(R"({"ok":{"kind":"ok",)")) << checked;
  }
  if (taken == Taken::restored) {
    EXPECT_EQ(restored, R"({"ok":null})");
  } else {
    EXPECT_EQ(restored, R"({"err":"not_ours"})");
    EXPECT_EQ(names_in(p.dir() / "backup"), copies_before);
  }
  EXPECT_EQ(staff_named(p.conn(), taken == Taken::restored ? "控えの人" : "今の人"), 1);
}

TEST(BackupCommands, MakeListAndNameBackups) {
  StartedProgram p;
  EXPECT_TRUE(testing::Pattern(R"(\{"ok":"ハルボ-)" + testing::kStampPattern + R"(\.hrvbk"\})")
                  .matches_whole(p.call("backup_file_name")));
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "佐藤"));
  testing::TempFolder usb;
  // A folder that is not there is not made: the copy is written where the path points or not at all.
  EXPECT_EQ(p.call("make_backup", path_arg(usb / "missing" / "控え.hrvbk")),
            R"({"err":"その場所には保存できません。別の場所を選んでください。"})");
  EXPECT_FALSE(fs::exists(usb / "missing"));
  fs::path target = usb / "ハルボ'の控え";  // no extension, a quote
  EXPECT_EQ(p.call("make_backup", path_arg(target)), R"({"ok":null})");
  EXPECT_EQ(query_int(target, "SELECT COUNT(*) FROM staff"), 1);
  EXPECT_EQ(p.call("check_backup", path_arg(target)), R"({"ok":{"kind":"ok","version":14,"staff":1,"shifts":0}})");

  std::string listed = p.call("list_auto_backups", R"({"dir":"/somewhere/else"})");
  std::string daily = (p.dir() / "backup" / ("auto-" + db::daily_label(db::backup_stamp_now()) + ".hrvbk")).string();
  EXPECT_NE(listed.find(StartedProgram::quoted(daily)), std::string::npos) << listed;
}

TEST(BackupCommands, BackupOntoTheOpenDatabaseIsRefused) {
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "佐藤"));
  std::string before = testing::read_file(p.dir() / "shift.db");
  for (const char* name : {"shift.db", "shift.db-wal", "./shift.db"}) {
    EXPECT_EQ(p.call("make_backup", path_arg(p.dir() / name)),
              R"({"err":"その場所には保存できません。別の場所を選んでください。"})")
        << name;
  }
  EXPECT_EQ(staff_named(p.conn(), "佐藤"), 1);
  p.restart();
  EXPECT_EQ(staff_named(p.conn(), "佐藤"), 1);
}

TEST(BackupCommands, RestoreOverADatabaseWithALog) {
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "控えの人"));
  testing::TempFolder user;
  fs::path saved = user / "saved.hrvbk";
  ASSERT_EQ(p.call("make_backup", path_arg(saved)), R"({"ok":null})");
  // Later work that lives only in the log so far.
  ASSERT_TRUE(p.conn().exec("PRAGMA wal_autocheckpoint = 0"));
  ASSERT_TRUE(p.conn().exec("UPDATE store SET name = '控えのあと'; INSERT INTO staff (name) VALUES ('あとの人');"));
  ASSERT_GT(fs::file_size(p.dir() / "shift.db-wal"), 0u);
  // A copy kept read-only does not make the store read-only (the mode is checked: as root,
  // permission bits stop no write).
  fs::permissions(saved, fs::perms(0444));
  const fs::perms store_mode = fs::status(p.dir() / "shift.db").permissions();
  ASSERT_NE(store_mode, fs::perms(0444));

  EXPECT_EQ(p.call("restore_backup", path_arg(saved)), R"({"ok":null})");
  EXPECT_EQ(fs::status(p.dir() / "shift.db").permissions(), store_mode);
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
  EXPECT_EQ(staff_named(p.conn(), "あとの人"), 0);
  EXPECT_EQ(*p.conn().query_value<std::string>("SELECT name FROM store"), "");
  EXPECT_EQ(query_text(p.dir() / "stores.sqlite", "SELECT name FROM profiles WHERE id = 1"), "");

  // The copy taken just before holds the later work, log included.
  std::string list = p.call("list_auto_backups");
  const std::optional<testing::Match> m = testing::Pattern(R"re("path":"([^"]*-before-restore\.hrvbk)")re").search(list);
  ASSERT_TRUE(m) << list;
  EXPECT_EQ(query_int((*m)[1], "SELECT COUNT(*) FROM staff WHERE name = 'あとの人'"), 1);
  EXPECT_EQ(query_text((*m)[1], "SELECT name FROM store"), "控えのあと");
  // It stands alone, as every copy does, though it was taken page for page from a store that keeps a
  // log: the file's write and read versions (bytes 18 and 19 of SQLite's header) say rollback mode,
  // 1, not 2, so that no log is made beside it where it is read.
  EXPECT_EQ(testing::read_file((*m)[1]).substr(18, 2), std::string("\x01\x01", 2));

  // What is on disk after a new start is the restored data, not the old log.
  p.restart();
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
  EXPECT_EQ(staff_named(p.conn(), "あとの人"), 0);
  EXPECT_FALSE(fs::exists(p.dir() / "shift.db.replacing"));
}

// Another program that writes the store while the restore takes the chosen file's rows (here once
// the rows are in, as the store made of them is read back): what it wrote is part of what the
// restore replaces, so the copy taken before the restore holds it too, however early that copy was
// begun.
fs::path written_meanwhile;
std::atomic<bool> wrote_meanwhile{false};
void another_program_writes(db::JudgeStep step) {
  if (step != db::JudgeStep::read_back || written_meanwhile.empty()) return;
  wrote_meanwhile =
      testing::other_program_runs(written_meanwhile, "INSERT INTO staff (name) VALUES ('よその人')").has_value();
  written_meanwhile.clear();
}

TEST(BackupCommands, TheCopyBeforeARestoreHoldsWhatAnotherProgramWroteMeanwhile) {
  StartedProgram p;
  testing::TempFolder user;
  ASSERT_EQ(p.call("make_backup", path_arg(user / "saved.hrvbk")), R"({"ok":null})");
  written_meanwhile = p.dir() / "shift.db";
  db::StepHook<db::JudgeStep>::set(another_program_writes);
  const std::string restored = p.call("restore_backup", path_arg(user / "saved.hrvbk"));
  db::StepHook<db::JudgeStep>::set(nullptr);
  ASSERT_EQ(restored, R"({"ok":null})");
  ASSERT_TRUE(wrote_meanwhile);
  EXPECT_EQ(staff_named(p.conn(), "よその人"), 0);
  const auto copies = names_in(p.dir() / "backup");
  const auto undo = std::find_if(copies.begin(), copies.end(),
                                 [](const std::string& n) { return n.ends_with("-before-restore.hrvbk"); });
  ASSERT_NE(undo, copies.end());
  EXPECT_EQ(query_int(p.dir() / "backup" / *undo, "SELECT COUNT(*) FROM staff WHERE name = 'よその人'"), 1);
}

TEST(BackupCommands, RestoreUpgradesOlderCopiesAndNamesEachPreRestoreCopy) {
  StartedProgram p;
  fs::path old = p.dir() / "v9.hrvbk";
  testing::make_store_file(old, 9, "UPDATE store SET name = '旧店'; INSERT INTO staff (name) VALUES ('a');");
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string stamp = db::backup_stamp_now();
    EXPECT_EQ(p.call("restore_backup", path_arg(old)), R"({"ok":null})");
    EXPECT_EQ(p.call("restore_backup", path_arg(old)), R"({"ok":null})");
    if (db::backup_stamp_now() != stamp) continue;  // the minute turned: try again
    auto names = names_in(p.dir() / "backup");
    EXPECT_NE(std::find(names.begin(), names.end(), "auto-" + stamp + "-before-restore.hrvbk"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "auto-" + stamp + "-before-restore-2.hrvbk"), names.end());
    break;
  }
  EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT MAX(version) FROM schema_version"), 14);
  EXPECT_EQ(query_text(p.dir() / "stores.sqlite", "SELECT name FROM profiles WHERE id = 1"), "旧店");
  EXPECT_EQ(testing::query_int(old, "SELECT MAX(version) FROM schema_version"), 9);  // the chosen file stays as it was
}

TEST(BackupCommands, RefusedRestoresWriteNothing) {
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
  testing::make_store_file(p.dir() / "new.hrvbk", 15);
  testing::write_file(p.dir() / "text.hrvbk", "not ours");
  auto before = names_in(p.dir() / "backup");
  EXPECT_EQ(p.call("restore_backup", path_arg(p.dir() / "new.hrvbk")), R"({"err":"too_new"})");
  EXPECT_EQ(p.call("restore_backup", path_arg(p.dir() / "text.hrvbk")), R"({"err":"not_ours"})");
  EXPECT_EQ(p.call("restore_backup", path_arg(p.dir() / "missing.hrvbk")), kNotFound);
  EXPECT_EQ(names_in(p.dir() / "backup"), before);
  EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
}

// A copy that is not there now, or whose folder is not, is told as not found by the check and the
// restore alike: nothing was read, so nothing says it is no copy of ours (a sync program may be
// putting it back just then).
TEST(BackupCommands, ACopyThatIsNotThereIsToldNotFound) {
  testing::TempFolder user;
  StartedProgram p;
  for (const fs::path& chosen : {user / "控え.hrvbk", user / "消えたフォルダー" / "控え.hrvbk"}) {
    SCOPED_TRACE(chosen);
    EXPECT_EQ(p.call("check_backup", path_arg(chosen)), kNotFound);
    EXPECT_EQ(p.call("restore_backup", path_arg(chosen)), kNotFound);
  }
}

// No size alone makes a copy of ours none: the program's own copies grow with the company
// document's history without a bound. A copy whose file runs on past its pages (padded, here, to
// a gigabyte that takes no room) is read for what its pages hold, promptly.
TEST(BackupCommands, ASizeAloneRefusesNoCopy) {
  StartedProgram p;
  testing::TempFolder user;
  const fs::path big = user / "big.hrvbk";
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "控えの人"));
  ASSERT_EQ(p.call("make_backup", path_arg(big)), R"({"ok":null})");
  ASSERT_TRUE(p.conn().execute("DELETE FROM staff WHERE name = ?1", "控えの人"));
  fs::resize_file(big, std::uintmax_t{1} << 30);  // sparse: no disk space used
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(p.call("check_backup", path_arg(big)), R"({"ok":{"kind":"ok","version":14,"staff":1,"shifts":0}})");
  EXPECT_EQ(p.call("restore_backup", path_arg(big)), R"({"ok":null})");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
}

// A copy of ours that another program holds under a write lock is no file of someone else's: the
// check and the restore wait for it a few seconds at most, whatever the time limit of the file
// (padded here to a gigabyte that takes no room), and say that another program has it open. Once
// the other program lets go, the same copy restores.
TEST(BackupCommands, ACopyHeldByAnotherProgramIsToldSoInSeconds) {
  testing::TempFolder user;
  const fs::path copy = user / "held.hrvbk";
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "控えの人"));
  ASSERT_EQ(p.call("make_backup", path_arg(copy)), R"({"ok":null})");
  ASSERT_TRUE(p.conn().execute("DELETE FROM staff WHERE name = ?1", "控えの人"));
  fs::resize_file(copy, std::uintmax_t{1} << 30);  // sparse: no disk space used
  {
    testing::OtherProgram holder(copy, "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE");
    ASSERT_TRUE(holder.ready());
    const auto before = names_in(p.dir() / "backup");
    for (const char* command : {"check_backup", "restore_backup"}) {
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(p.call(command, path_arg(copy)),
                kChosenHeld)
          << command;
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6)) << command;
    }
    EXPECT_EQ(names_in(p.dir() / "backup"), before);
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 0);
  }
  EXPECT_EQ(p.call("restore_backup", path_arg(copy)), R"({"ok":null})");
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
}

// A copy that is read but not in time is told as such, not as held: the time limit's own words.
TEST(BackupCommands, ACopyNotReadInTimeIsToldSo) {
  testing::TempFolder user;
  const fs::path copy = made_copy(user.path(), "INSERT INTO staff (name) VALUES ('控えの人')");
  StartedProgram p;
  db::set_least_import_time_limit(std::chrono::milliseconds(0));
  for (const char* command : {"check_backup", "restore_backup"}) {
    EXPECT_EQ(p.call(command, path_arg(copy)), testing::kChosenNotInTime) << command;
  }
  db::set_least_import_time_limit(std::chrono::seconds(25));
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 0);
}

// The store's own file held by another program (a database viewer that writes it, another that
// keeps reading it, one that has kept it to itself since before the program started, which then
// runs on the stand-in and would copy the store on disk first): the restore waits for it a few
// seconds at most, never SQLite's own five, says that the store's data is open elsewhere, and
// leaves the store as it was.
TEST(BackupCommands, AStoreHeldByAnotherProgramIsToldSoAndKept) {
  testing::TempFolder user;
  const fs::path copy = made_copy(user.path(), "INSERT INTO staff (name) VALUES ('控えの人')");
  struct Case {
    const char* holding;
    bool from_start;
  };
  const Case cases[] = {
      {"BEGIN IMMEDIATE; INSERT INTO role (name, sort_order) VALUES ('書く人', 9)", false},
      {"BEGIN; SELECT COUNT(*) FROM staff", false},
      {"PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO role (name, sort_order) VALUES ('書く人', 9)",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holding);
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
    if (c.from_start) p.started().db->conn = db::Connection();
    testing::OtherProgram holder(p.dir() / "shift.db", c.holding);
    ASSERT_TRUE(holder.ready());
    if (c.from_start) {
      p.restart();
      ASSERT_EQ(p.started().trouble.trouble, "readonly");
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(p.call("restore_backup", path_arg(copy)), kStoreHeld);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    holder.let_go();
    auto store = db::Connection::open(p.dir() / "shift.db", db::OpenMode::read_only);
    ASSERT_TRUE(store);
    EXPECT_EQ(staff_named(*store, "今の人"), 1);
    EXPECT_EQ(staff_named(*store, "控えの人"), 0);
  }
}

// The open store's own file is told as such, not as a file that is missing, and nothing is made.
TEST(BackupCommands, RestoringTheOpenFileItselfIsRefusedInWords) {
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
  const auto before = names_in(p.dir() / "backup");
  std::string reply = p.call("restore_backup", path_arg(p.dir() / "shift.db"));
  EXPECT_EQ(reply, kOpenStoreItself);
  EXPECT_EQ(names_in(p.dir() / "backup"), before);
  EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
  EXPECT_TRUE(p.conn().filename());
}

// While the program runs on an in-memory fallback, the real file on disk is what a restore
// replaces, so that file is the one kept as the pre-restore copy.
TEST(BackupCommands, RestoreInAFallbackKeepsTheFileOnDisk) {
  testing::TempFolder source;
  testing::make_store_file(source / "good.hrvbk", 14, "INSERT INTO staff (name) VALUES ('戻す人');");
  StartedProgram p;
  p.started().db->conn = db::Connection();
  fs::remove(p.dir() / "shift.db");
  fs::remove(p.dir() / "shift.db-wal");
  fs::remove(p.dir() / "shift.db-shm");
  testing::make_store_file(p.dir() / "shift.db", 15, "UPDATE store SET name = '新しい版の店'");
  p.restart();
  ASSERT_EQ(p.started().trouble.trouble, "too_new");

  // The in-memory database has no folder: the data folder's copies are listed.
  EXPECT_TRUE(lists_a_copy_in(p.call("list_auto_backups"), p.dir()));
  // A copy made now is of the store on disk, not of the empty stand-in.
  testing::TempFolder user;
  EXPECT_EQ(p.call("make_backup", path_arg(user / "now.hrvbk")), R"({"ok":null})");
  EXPECT_EQ(query_text(user / "now.hrvbk", "SELECT name FROM store"), "新しい版の店");
  fs::remove_all(p.dir() / "backup");
  EXPECT_EQ(p.call("restore_backup", path_arg(source / "good.hrvbk")), R"({"ok":null})");
  EXPECT_EQ(staff_named(p.conn(), "戻す人"), 1);
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir());

  auto copies = names_in(p.dir() / "backup");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].ends_with("-before-restore.hrvbk")) << copies[0];
  EXPECT_EQ(query_int(p.dir() / "backup" / copies[0], "SELECT MAX(version) FROM schema_version"), 15);
  EXPECT_EQ(query_text(p.dir() / "backup" / copies[0], "SELECT name FROM store"), "新しい版の店");
  // The store start-up found too new has been replaced: its trouble is over.
  EXPECT_EQ(p.call("startup_trouble"), R"({"ok":null})");
}

// A store on disk that SQLite opens but cannot copy (a page of it damaged), while the program runs
// on the stand-in: it is kept byte for byte before the restore, read once SQLite has let go of it.
TEST(BackupCommands, RestoreInAFallbackKeepsADamagedStoreByteForByte) {
  testing::TempFolder source;
  testing::make_store_file(source / "good.hrvbk", 14, "INSERT INTO staff (name) VALUES ('戻す人');");
  StartedProgram p;
  p.started().db->conn = db::Connection();
  const fs::path store = p.dir() / "shift.db";
  for (const fs::path& f : {store, db::wal_path(store), db::shm_path(store)}) fs::remove(f);
  testing::make_store_file(store, 15, "INSERT INTO staff (name) VALUES ('新しい版の人');");
  const std::int64_t page = query_int(store, "SELECT rootpage FROM sqlite_schema WHERE name = 'staff'");
  const std::int64_t page_size = query_int(store, "PRAGMA page_size");
  {
    std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * page_size);
    file << std::string(static_cast<std::size_t>(page_size), '\xff');
  }
  const std::string damaged = testing::read_file(store);
  p.restart();
  ASSERT_EQ(p.started().trouble.trouble, "too_new");
  fs::remove_all(p.dir() / "backup");

  EXPECT_EQ(p.call("restore_backup", path_arg(source / "good.hrvbk")), R"({"ok":null})");
  EXPECT_EQ(staff_named(p.conn(), "戻す人"), 1);
  const auto copies = names_in(p.dir() / "backup");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(testing::read_file(p.dir() / "backup" / copies[0]), damaged);
}

// Whatever holds the store's name, or blocks its log's, a restore puts the copy in place where the
// data folder can be written, and keeps what was there aside, as it was.
TEST(BackupCommands, ARestorePutsTheCopyInPlaceWhateverHoldsTheName) {
  struct Case {
    const char* what;
    const char* name;  // where it stands, beside the store's file
    std::function<void(const fs::path&)> make;
    fs::file_type type;
  };
  const Case cases[] = {
      {"a link to itself", "shift.db", [](const fs::path& n) { fs::create_symlink(n.filename(), n); },
       fs::file_type::symlink},
      {"a link into a folder that is not there", "shift.db",
       [](const fs::path& n) { fs::create_symlink(n.parent_path() / "unmounted" / "shift.db", n); },
       fs::file_type::symlink},
      {"a FIFO", "shift.db", [](const fs::path& n) { ASSERT_EQ(::mkfifo(n.c_str(), 0644), 0); }, fs::file_type::fifo},
      {"a folder at the log's name", "shift.db-wal", [](const fs::path& n) { fs::create_directory(n); },
       fs::file_type::directory},
  };
  testing::TempFolder source;
  testing::make_store_file(source / "saved.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartedProgram p;
    // As a run that start-up left on its stand-in, with the thing at the name.
    p.started().db->conn = std::move(*db::open_in_memory_migrated());
    if (std::string(c.name) == "shift.db") fs::remove(p.dir() / "shift.db");
    c.make(p.dir() / c.name);
    ASSERT_EQ(p.call("startup_trouble"), R"({"ok":"readonly"})");

    EXPECT_EQ(p.call("restore_backup", path_arg(source / "saved.hrvbk")), R"({"ok":null})");
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
    EXPECT_EQ(p.call("startup_trouble"), R"({"ok":null})");
    EXPECT_EQ(fs::symlink_status(p.dir() / "shift.db").type(), fs::file_type::regular);
    const std::string aside = std::string(c.name) == "shift.db"
                                  ? testing::set_aside_name(p.dir(), "よめませんでした")
                                  : testing::log_aside_name(p.dir(), c.name);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(fs::symlink_status(p.dir() / aside).type(), c.type);
    p.restart();
    EXPECT_EQ(p.started().trouble.trouble, std::nullopt);
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
  }
}

// A disk that fills up while a copy is written or a restored file is put in place: the user is
// told the disk is full, and the store goes on as it was.
TEST(BackupCommands, AFullDiskIsToldAsAFullDisk) {
  constexpr const char* kDiskFull =
      R"({"err":"パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。"})";
  testing::TempFolder user;
  testing::make_store_file(user / "large.hrvbk", 14,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO staff (name) SELECT hex(randomblob(1000)) FROM n;");
  fs::create_directory(user / "stick");
  testing::SmallDisk stick(user / "stick", 16 * 1024);
  StartedProgram p;
  testing::SmallDisk store_disk(p.dir(), 1024 * 1024);
  if (!stick.mounted() || !store_disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  p.restart();
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "佐藤"));

  EXPECT_EQ(p.call("make_backup", path_arg(user / "stick" / "控え.hrvbk")), kDiskFull);
  EXPECT_EQ(names_in(user / "stick"), std::vector<std::string>{});
  EXPECT_EQ(p.call("restore_backup", path_arg(user / "large.hrvbk")), kDiskFull);
  EXPECT_EQ(staff_named(p.conn(), "佐藤"), 1);
  p.restart();
  EXPECT_EQ(staff_named(p.conn(), "佐藤"), 1);
}

// Takes all but `bytes` of the free room of the disk that holds `folder`, with a file "ballast".
void leave_room(const fs::path& folder, std::uintmax_t bytes) {
  const std::uintmax_t room = fs::space(folder).available;
  ASSERT_GT(room, bytes);
  const int fd = ::open((folder / "ballast").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(room - bytes)), 0);
  ::close(fd);
}

// A store larger than the database engine's page cache makes it write pages of the copy before
// the copy is whole. A chosen disk that fills before or after that point keeps nothing of the copy.
TEST(BackupCommands, ACopyCutShortByAFullDiskLeavesNothingBehind) {
  testing::TempFolder user;
  StartedProgram p;
  ASSERT_TRUE(p.conn().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                            "INSERT INTO staff (name) SELECT hex(randomblob(1000)) FROM n"));
  for (std::size_t kib : {16, 64, 1024}) {
    SCOPED_TRACE(kib);
    const fs::path chosen = user / ("stick-" + std::to_string(kib));
    fs::create_directory(chosen);
    testing::SmallDisk stick(chosen, kib * 1024);
    if (!stick.mounted()) GTEST_SKIP() << "no right to mount a small disk";
    const auto store_files = names_in(p.dir());
    EXPECT_EQ(p.call("make_backup", path_arg(chosen / "控え.hrvbk")),
              R"({"err":"パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。"})");
    EXPECT_EQ(names_in(chosen), std::vector<std::string>{});
    EXPECT_EQ(names_in(p.dir()), store_files);
  }
}

// The bytes of the data folder's files, as a disk's room is taken by them.
std::uintmax_t store_bytes(const fs::path& folder) {
  std::uintmax_t bytes = 0;
  for (const char* name : {"shift.db", "shift.db-wal"}) {
    std::error_code ec;
    const auto size = fs::file_size(folder / name, ec);
    if (!ec) bytes += size;
  }
  return bytes;
}

// Every copy is written once, on the disk it goes to, and needs no temporary folder: a copy to
// another disk is made while the data disk is full or cannot be written; the day's copy needs
// room for one copy on the data disk, and a restore room for the new store and one copy of the
// store it replaces.
TEST(BackupCommands, ACopyIsWrittenOnceOnTheDiskItGoesTo) {
  testing::TempFolder user;
  testing::make_store_file(user / "saved.hrvbk", 14,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                           "INSERT INTO staff (name) SELECT '控えの人' || i || hex(randomblob(500)) FROM n;");
  StartedProgram p;
  testing::SmallDisk data_disk(p.dir(), std::size_t{24} << 20);
  if (!data_disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  const testing::TemporaryFolderAt missing(user / "no such folder");
  p.restart();
  ASSERT_TRUE(p.conn().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                            "INSERT INTO staff (name) SELECT '今の人' || i || hex(randomblob(500)) FROM n"));
  ASSERT_TRUE(p.conn().exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  const std::uintmax_t store = store_bytes(p.dir());
  const auto holds_everyone = [](const fs::path& copy) {
    return query_int(copy, "SELECT COUNT(*) FROM staff WHERE name LIKE '今の人%'") == 1500;
  };

  leave_room(p.dir(), 0);
  EXPECT_EQ(p.call("make_backup", path_arg(user / "while-full.hrvbk")), R"({"ok":null})");
  EXPECT_TRUE(holds_everyone(user / "while-full.hrvbk"));
  fs::remove(p.dir() / "ballast");
  {
    testing::ReadOnlyMount read_only(p.dir());
    if (!read_only.read_only()) GTEST_SKIP() << "no right to mount a folder read-only";
    EXPECT_EQ(p.call("make_backup", path_arg(user / "while-read-only.hrvbk")), R"({"ok":null})");
    EXPECT_TRUE(holds_everyone(user / "while-read-only.hrvbk"));
  }
  for (const std::string& name : names_in(user.path())) EXPECT_FALSE(name.starts_with(".harvo-")) << name;

  // The day's copy, taken anew at the next start, with room for 1.3 times the store.
  fs::remove_all(p.dir() / "backup");
  leave_room(p.dir(), store * 13 / 10);
  p.restart();
  const auto daily = names_in(p.dir() / "backup");
  ASSERT_EQ(daily.size(), 1u);
  EXPECT_TRUE(holds_everyone(p.dir() / "backup" / daily[0]));
  fs::remove(p.dir() / "ballast");

  // A restore with room for 2.2 times the store: the new store and the copy of the one it replaces.
  leave_room(p.dir(), store * 22 / 10);
  EXPECT_EQ(p.call("restore_backup", path_arg(user / "saved.hrvbk")), R"({"ok":null})");
  EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name LIKE '控えの人%'"), 1500);
  for (const std::string& name : names_in(p.dir())) EXPECT_FALSE(name.starts_with(".harvo-")) << name;
}

// A copy killed part-way leaves its scratch folder where the copy was to go: the automatic copies'
// in the store's "backup" folder. The next start removes it, whichever store of the registry it
// was, and copies again.
TEST(BackupCommands, AScratchFolderLeftByAKillIsRemovedAtTheNextStart) {
  for (const int profile : {1, 2}) {
    SCOPED_TRACE(profile);
    StartedProgram p;
    if (profile == 2) {
      ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
      ASSERT_EQ(p.call("switch_store_profile", R"({"id":2})"), R"({"ok":null})");
    }
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
    const fs::path backups = (profile == 1 ? p.dir() : p.dir() / "stores" / "2") / "backup";
    const auto scratch_folders = [&] {
      std::vector<std::string> found;
      for (const std::string& name : names_in(backups)) {
        if (name.starts_with(".harvo-scratch-")) found.push_back(name);
      }
      return found;
    };
    fs::remove_all(backups);
    fs::create_directory(backups);
    p.started().db->conn = db::Connection();  // the child starts the program anew
    // Killed the moment the day's copy makes its scratch folder.
    EXPECT_TRUE(testing::killed_in_child([&] {
      testing::FolderWatcher watcher(backups, [](const fs::path&, const std::string& name) {
        if (name.starts_with(".harvo-scratch-")) std::raise(SIGKILL);
      });
      p.restart();
    }));
    ASSERT_EQ(scratch_folders().size(), 1u);
    p.restart();
    EXPECT_EQ(scratch_folders(), std::vector<std::string>{});
    const auto copies = names_in(backups);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(query_int(backups / copies[0], "SELECT COUNT(*) FROM staff WHERE name = '今の人'"), 1);
  }
}

// In a folder where nothing can be created, and with no store there to show, the restore cannot
// make the new store file beside the store: it says the store's place cannot be written, replaces
// nothing, and the program goes on on the migrated stand-in it started on, whose commands keep
// answering (not an empty database that knows no table). A store that is there is shown as it lies
// instead, and refuses a restore as any change (StoreShownAsItLies).
TEST(BackupCommands, ARestoreThatCanOpenNoFileLeavesTheMigratedStandIn) {
  testing::TempFolder source;
  testing::make_store_file(source / "saved.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
  StartedProgram p;
  p.started().db->conn = db::Connection();
  for (const char* name : {"shift.db", "shift.db-wal", "shift.db-shm"}) fs::remove(p.dir() / name);
  testing::Unwritable frozen(p.dir());
  if (!frozen.ok()) GTEST_SKIP() << "the file system has no immutable flag";
  p.restart();
  ASSERT_EQ(p.started().trouble.trouble, "readonly");
  ASSERT_FALSE(p.conn().write_refusal());

  EXPECT_EQ(p.call("restore_backup", path_arg(source / "saved.hrvbk")), kStorePlaceRefused);
  // A file that is no store of ours is told as such, wherever the store lies.
  testing::write_file(source / "text.hrvbk", "not ours");
  testing::make_store_file(source / "new.hrvbk", 15);
  EXPECT_EQ(p.call("restore_backup", path_arg(source / "text.hrvbk")), R"({"err":"not_ours"})");
  EXPECT_EQ(p.call("restore_backup", path_arg(source / "new.hrvbk")), R"({"err":"too_new"})");
  EXPECT_FALSE(p.conn().filename());
  EXPECT_EQ(p.conn().query_value<std::int64_t>("SELECT MAX(version) FROM schema_version").value_or(-1),
            db::kSchemaVersion);
  EXPECT_EQ(p.call("list_staff", R"({"includeRetired":true})"), R"({"ok":[]})");
  auto copies = names_in(p.dir() / "backup");
  EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [](const std::string& n) { return n.ends_with("-before-restore.hrvbk"); }), 0);
}

// A chosen file in a shared folder can be replaced at any moment of a restore by a sync client or
// a second user; the moment the pre-restore copy appears is when a folder watcher strikes. What is
// put in place is what was checked, and a FIFO swapped in never holds the store's lock; afterwards
// the FIFO is answered as no copy of ours, at once.
TEST(BackupCommands, AChosenFileReplacedDuringTheRestoreIsNotWhatIsRestored) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a hollow file");
    testing::TempFolder shared;
    const fs::path chosen = shared / "控え.hrvbk";
    testing::make_store_file(chosen, 14, "INSERT INTO staff (name) VALUES ('控えの人');");
    StartedProgram p;
    std::optional<testing::FolderWatcher> watcher(std::in_place, p.dir() / "backup",
                                                  [&](const fs::path&, const std::string&) {
      std::error_code ignored;
      fs::remove(chosen, ignored);
      if (fifo) {
        ::mkfifo(chosen.c_str(), 0600);
      } else {
        testing::write_file(chosen, "");
      }
    });
    EXPECT_EQ(p.call("restore_backup", path_arg(chosen)), R"({"ok":null})");
    watcher.reset();
    ASSERT_EQ(fifo ? fs::is_fifo(chosen) : fs::file_size(chosen) == 0, true);
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
    p.restart();
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
    if (fifo) {
      EXPECT_EQ(p.call("check_backup", path_arg(chosen)),
                R"({"ok":{"kind":"not_ours","version":null,"staff":null,"shifts":null}})");
      EXPECT_EQ(p.call("restore_backup", path_arg(chosen)), R"({"err":"not_ours"})");
    }
  }
}

// In a folder others may write in, another user renames the scratch folder that a copy is written
// in away, puts a link to a folder of theirs in its place, and renames it back, as fast as they
// can. Every copy goes to the file chosen, whole, and nothing of it ever lands in their folder.
TEST(BackupCommands, ACopyGoesOnlyToTheFileChosen) {
  StartedProgram p;
  ASSERT_TRUE(p.conn().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO staff (name) SELECT '今の人' || i FROM n"));
  testing::TempFolder shared;
  const fs::path theirs = shared / "theirs";
  fs::create_directory(theirs);
  std::atomic<bool> stop = false;
  std::atomic<int> swaps = 0;
  std::thread other_user([&] {
    while (!stop) {
      for (const std::string& name : names_in(shared.path())) {
        const fs::path at = shared / name;
        std::error_code ec;
        if (!files::is_scratch_folder_name(name) || !fs::is_directory(fs::symlink_status(at, ec))) continue;
        fs::rename(at, shared / "away", ec);
        if (ec) continue;
        fs::create_directory_symlink(theirs, at, ec);
        if (!ec) ++swaps;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        fs::remove(at, ec);
        fs::rename(shared / "away", at, ec);
      }
    }
  });
  int made = 0;
  for (int save = 0; save < 30; ++save) {
    const fs::path chosen = shared / ("控え" + std::to_string(save) + ".hrvbk");
    const std::string reply = p.call("make_backup", path_arg(chosen));
    EXPECT_EQ(reply, R"({"ok":null})");
    if (reply != R"({"ok":null})") continue;
    ++made;
    EXPECT_EQ(query_int(chosen, "SELECT COUNT(*) FROM staff WHERE name LIKE '今の人%'"), 2000);
  }
  stop = true;
  other_user.join();
  EXPECT_EQ(names_in(theirs), std::vector<std::string>{});
  EXPECT_GT(swaps, 30);
  std::printf("%d swaps, %d of 30 copies made\n", swaps.load(), made);
}

// A folder as deep as a path of some thousands of bytes, long Japanese names on the way: a copy is
// made there, checked and restored from there, and so is a store copied there with its log (read
// from a private copy), chosen by its name or through a link to it.
TEST(BackupCommands, AFolderOfALongPathServesAsAnyOther) {
  testing::TempFolder user;
  fs::path deep = user.path();
  while (deep.native().size() < 3200) deep /= "店のデータを置いている長い名前のフォルダ";
  fs::create_directories(deep);
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "控えの人"));
  const fs::path made = deep / "控え.hrvbk";
  ASSERT_EQ(p.call("make_backup", path_arg(made)), R"({"ok":null})");
  {
    const fs::path live = user / "live.db";
    auto c = db::open_and_migrate(live);
    ASSERT_TRUE(c && c->exec("PRAGMA wal_autocheckpoint = 0"));
    ASSERT_TRUE(c->execute("INSERT INTO staff (name) VALUES (?1)", "控えの人"));
    fs::copy_file(live, deep / "logged.db");
    fs::copy_file(db::wal_path(live), db::wal_path(deep / "logged.db"));
  }
  ASSERT_TRUE(p.conn().execute("DELETE FROM staff WHERE name = ?1", "控えの人"));
  fs::create_symlink(deep / "logged.db", user / "link.db");
  for (const fs::path& chosen : {deep / "控え.hrvbk", deep / "logged.db", user / "link.db"}) {
    SCOPED_TRACE(chosen.filename());
    EXPECT_EQ(p.call("check_backup", path_arg(chosen)), R"({"ok":{"kind":"ok","version":14,"staff":1,"shifts":0}})");
    EXPECT_EQ(p.call("restore_backup", path_arg(chosen)), R"({"ok":null})");
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
    ASSERT_TRUE(p.conn().execute("DELETE FROM staff WHERE name = ?1", "控えの人"));
  }
  EXPECT_EQ(names_in(deep), (std::vector<std::string>{"logged.db", "logged.db-wal", "控え.hrvbk"}));
}

// A check killed while its private copy lies in the temporary folder (the data folder cannot be
// written) leaves that folder there; the next start removes it, but never the folder of a check
// that another program of ours still runs (several may run with one temporary folder).
TEST(BackupCommands, APrivateCopyLeftByAKillIsRemovedAtTheNextStart) {
  testing::TempFolder user;
  const fs::path chosen = user / "copied" / "live.db";
  fs::create_directory(user / "copied");
  fs::create_directory(user / "temporary");
  {
    const fs::path live = user / "live.db";
    auto c = db::open_and_migrate(live);
    ASSERT_TRUE(c && c->exec("PRAGMA wal_autocheckpoint = 0"));
    ASSERT_TRUE(c->execute("INSERT INTO staff (name) VALUES (?1)", "控えの人"));
    fs::copy_file(live, chosen);
    fs::copy_file(db::wal_path(live), db::wal_path(chosen));
  }
  StartedProgram p;
  const testing::TemporaryFolderAt temporary(user / "temporary");
  auto running = files::ScratchFolder::make(user / "temporary");
  ASSERT_TRUE(running);
  testing::write_file(running->path() / "copy.db", "in use");
  p.started().db->conn = db::Connection();
  {
    testing::Unwritable frozen(p.dir());
    if (!frozen.ok()) GTEST_SKIP() << "the file system has no immutable flag";
    EXPECT_TRUE(testing::killed_in_child([&] {
      testing::FolderWatcher watcher(user / "temporary", [&](const fs::path&, const std::string& name) {
        if (files::is_scratch_folder_name(name) && name != running->name()) std::raise(SIGKILL);
      });
      (void)p.call("check_backup", path_arg(chosen));
    }));
  }
  ASSERT_EQ(names_in(user / "temporary").size(), 2u);
  p.restart();
  EXPECT_EQ(names_in(user / "temporary"), std::vector<std::string>{running->name()});
  EXPECT_EQ(testing::read_file(running->path() / "copy.db"), "in use");
  EXPECT_EQ(p.call("check_backup", path_arg(chosen)), R"({"ok":{"kind":"ok","version":14,"staff":1,"shifts":0}})");
}

// Files that carry a schema number of ours but could not serve as the store: each is refused
// before anything is copied or replaced, as the page's check already says. A whole copy still
// restores.
TEST(BackupCommands, OnlyAFileTheStoreCanRunOnIsRestored) {
  testing::TempFolder user;
  struct Case {
    const char* file;
    std::function<void(const fs::path&)> make;
    bool ours;
  };
  const auto store_file = [](int version, std::string sql) {
    return [version, sql](const fs::path& f) { testing::make_store_file(f, version, sql); };
  };
  const auto bare_file = [](std::string sql) {
    return [sql](const fs::path& f) { ASSERT_TRUE(db::Connection::open(f)->exec(sql)); };
  };
  const Case cases[] = {
      {"empty-store.hrvbk",
       bare_file("CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (13);"
                 "CREATE TABLE store (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"),
       false},
      {"no-store-row.hrvbk", store_file(14, "DELETE FROM store;"), false},
      {"no-role-table.hrvbk", store_file(14, "DROP TABLE staff_role; DROP TABLE role;"), false},
      {"no-actual-work-table.hrvbk", store_file(9, "DROP TABLE actual_work;"), false},
      {"no-hours-column.hrvbk", store_file(14, "ALTER TABLE staff DROP COLUMN weekly_hours;"), false},
      {"whole.hrvbk", store_file(12, "INSERT INTO staff (name) VALUES ('控えの人');"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
    const fs::path file = user / c.file;
    c.make(file);
    check_then_restore(p, file, c.ours ? Taken::restored : Taken::refused);
    if (c.ours) continue;
    for (const char* read : {"get_store", "list_roles"}) EXPECT_TRUE(p.call(read).starts_with(R"({"ok":)")) << read;
  }
}

// The disk refuses every change to the data folder once the old store's log is folded into its
// file: the restore can neither put the new file in place nor open either store again.
std::optional<testing::Unwritable> frozen;
fs::path frozen_dir;
void freeze_after_the_log(db::SwapStep step) {
  if (step == db::SwapStep::log_folded && !frozen) frozen.emplace(frozen_dir);
}

// A store out of reach at start (the name a link to a disk not mounted now) is left where it lies,
// and replaced only by a restore the user starts, which keeps the link beside the restored store
// under a dated name. A restore that fails leaves the link under the name, where a later start
// follows it again once the disk is back.
TEST(BackupCommands, ARestoreKeepsTheLinkToAStoreOutOfReachBesideIt) {
  testing::TempFolder elsewhere, source;
  testing::make_store_file(source / "saved.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
  testing::make_store_file(elsewhere / "unplugged" / "shift.db", 14, "INSERT INTO staff (name) VALUES ('ディスクの人');");
  const fs::path linked = elsewhere / "disk" / "shift.db";
  StartedProgram p;
  p.started().db->conn = db::Connection();
  for (const char* name : {"shift.db", "shift.db-wal", "shift.db-shm"}) fs::remove(p.dir() / name);
  fs::create_symlink(linked, p.dir() / "shift.db");
  p.restart();
  ASSERT_EQ(p.call("startup_trouble"), R"({"ok":"readonly"})");
  ASSERT_EQ(p.call("startup_trouble_cause"), R"({"ok":"unreachable"})");

  // The copy before the restore cannot be made where the copies go.
  fs::remove_all(p.dir() / "backup");
  testing::write_file(p.dir() / "backup", "a file where the copies' folder goes");
  EXPECT_EQ(p.call("restore_backup", path_arg(source / "saved.hrvbk")),
            R"({"err":")" + std::string(kStorePlaceUnwritable) + R"("})");
  EXPECT_TRUE(fs::is_symlink(p.dir() / "shift.db"));
  EXPECT_EQ(fs::read_symlink(p.dir() / "shift.db"), linked);
  EXPECT_EQ(testing::set_aside_name(p.dir(), "よめませんでした"), "");
  EXPECT_EQ(p.call("startup_trouble_cause"), R"({"ok":"unreachable"})");
  fs::remove(p.dir() / "backup");

  EXPECT_EQ(p.call("restore_backup", path_arg(source / "saved.hrvbk")), R"({"ok":null})");
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
  EXPECT_EQ(fs::symlink_status(p.dir() / "shift.db").type(), fs::file_type::regular);
  EXPECT_EQ(p.call("startup_trouble"), R"({"ok":null})");
  EXPECT_EQ(p.call("startup_trouble_cause"), R"({"ok":null})");
  const std::string aside = testing::set_aside_name(p.dir(), "よめませんでした");
  ASSERT_FALSE(aside.empty());
  ASSERT_TRUE(fs::is_symlink(p.dir() / aside));
  EXPECT_EQ(fs::read_symlink(p.dir() / aside), linked);
  // With the disk back, the link kept beside leads to the store as it was.
  fs::rename(elsewhere / "unplugged", elsewhere / "disk");
  EXPECT_EQ(query_text(p.dir() / aside, "SELECT group_concat(name) FROM staff"), "ディスクの人");
}

// A restore that leaves the program on the in-memory stand-in is in start-up's "readonly"
// trouble: what is changed there is gone at exit. The stand-in stands for the store the restore
// was for, profile 1's or another's: its copies are listed, and a later restore that opens a store
// file again ends the trouble on that store, never on another profile's.
TEST(BackupCommands, ARestoreLeftOnTheStandInIsTheReadonlyTrouble) {
  testing::TempFolder source;
  testing::make_store_file(source / "saved.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
  for (int profile : {1, 2}) {
    SCOPED_TRACE(profile);
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "一号店の人"));
    if (profile == 2) {
      ASSERT_EQ(p.call("create_store_profile", R"({"name":"二号店"})"), R"({"ok":2})");
      ASSERT_EQ(p.call("switch_store_profile", R"({"id":2})"), R"({"ok":null})");
      ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "二号店の人"));
    }
    const std::string person = profile == 1 ? "一号店の人" : "二号店の人";
    const fs::path folder = profile == 1 ? p.dir() : p.dir() / "stores" / "2";
    ASSERT_EQ(p.call("startup_trouble"), R"({"ok":null})");

    frozen_dir = folder;
    db::StepHook<db::SwapStep>::set(freeze_after_the_log);
    const std::string reply = p.call("restore_backup", path_arg(source / "saved.hrvbk"));
    db::StepHook<db::SwapStep>::set(nullptr);
    if (!frozen || !frozen->ok()) {
      frozen.reset();
      GTEST_SKIP() << "the file system has no immutable flag";
    }
    EXPECT_TRUE(reply.starts_with(R"({"err":)")) << reply;
    ASSERT_FALSE(p.conn().filename());
    EXPECT_EQ(p.call("startup_trouble"), R"({"ok":"readonly"})");
    EXPECT_EQ(p.call("startup_trouble"), R"({"ok":"readonly"})");  // asked again, the same
    EXPECT_TRUE(lists_a_copy_in(p.call("list_auto_backups"), folder));
    // No copy of the empty stand-in passes for the store's: the store file, left in a folder that
    // cannot be written, cannot be read either, and the copy is refused in words.
    testing::TempFolder user;
    EXPECT_EQ(p.call("make_backup", path_arg(user / "now.hrvbk")),
              R"({"err":"店のデータのファイルを読めないため、控えを作れませんでした。"})");
    EXPECT_FALSE(fs::exists(user / "now.hrvbk"));
    frozen.reset();
    EXPECT_EQ(p.call("make_backup", path_arg(user / "now.hrvbk")), R"({"ok":null})");
    EXPECT_EQ(query_int(user / "now.hrvbk", "SELECT COUNT(*) FROM staff WHERE name = '" + person + "'"), 1);

    EXPECT_EQ(p.call("restore_backup", path_arg(source / "saved.hrvbk")), R"({"ok":null})");
    EXPECT_EQ(p.call("startup_trouble"), R"({"ok":null})");
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
    ASSERT_TRUE(p.conn().filename());
    EXPECT_TRUE(fs::equivalent(fs::path(*p.conn().filename()).parent_path(), folder));
    EXPECT_EQ(testing::query_int(p.dir() / "shift.db", "SELECT COUNT(*) FROM staff WHERE name = '一号店の人'"),
              profile == 1 ? 0 : 1);
  }
}

// What a failed restore answers follows the page's own "元に戻せませんでした。いまのデータはそのままです。":
// it says once what is wrong and what to do, in the page's words for a saved copy, and whatever the
// store's place refuses (the new store file, the copy before the restore, the swap, the opening
// again) is told as the store's place, never as a place the user was to choose.
TEST(BackupCommands, ARestoresFailuresAreToldInThePagesWords) {
  testing::TempFolder source;
  testing::make_store_file(source / "saved.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
  enum class Refusing { nothing, store_folder, backup_folder, store_folder_at_the_swap };
  struct Case {
    const char* what;
    Refusing refusing;
    const char* reply;
  };
  for (const Case& c : {Case{"the open store itself", Refusing::nothing, kOpenStoreItself},
                        Case{"a store folder", Refusing::store_folder, kStorePlaceRefused},
                        Case{"a backup folder", Refusing::backup_folder, kStorePlaceRefused},
                        Case{"a store folder at the swap", Refusing::store_folder_at_the_swap, kStorePlaceRefused}}) {
    SCOPED_TRACE(c.what);
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
    const fs::path chosen = c.refusing == Refusing::nothing ? p.dir() / "shift.db" : source / "saved.hrvbk";
    std::optional<testing::Unwritable> refused;
    if (c.refusing == Refusing::store_folder) refused.emplace(p.dir());
    if (c.refusing == Refusing::backup_folder) refused.emplace(p.dir() / "backup");
    if (c.refusing == Refusing::store_folder_at_the_swap) {
      frozen_dir = p.dir();
      db::StepHook<db::SwapStep>::set(freeze_after_the_log);
    }
    const std::string reply = p.call("restore_backup", path_arg(chosen));
    db::StepHook<db::SwapStep>::set(nullptr);
    if ((refused && !refused->ok()) || (frozen && !frozen->ok())) {
      frozen.reset();
      GTEST_SKIP() << "the file system has no immutable flag";
    }
    EXPECT_EQ(reply, c.reply);
    if (c.refusing != Refusing::store_folder_at_the_swap) {
      EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
    }
    frozen.reset();
  }
}

// A restore killed at any step of its file swap: the next start is on the store it was replacing
// or on the restored one, whole. Also while the program runs on the in-memory stand-in of a store
// too new for it: until the swap, that store is what the next start finds again.
TEST(BackupCommands, ARestoreKilledAtAnyStepStartsOnTheOldOrTheRestoredStore) {
  testing::TempFolder source;
  testing::make_store_file(source / "saved.hrvbk", 9, "INSERT INTO staff (name) VALUES ('控えの人');");
  for (bool too_new : {false, true}) {
    for (db::SwapStep step : db::kSwapSteps) {
      const std::string label = std::to_string(too_new) + "/" + std::to_string(static_cast<int>(step));
      StartedProgram p;
      ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
      p.started().db->conn = db::Connection();  // the child starts the program anew
      if (too_new) {
        const fs::path store = p.dir() / "shift.db";
        for (const fs::path& f : {store, db::wal_path(store), db::shm_path(store)}) fs::remove(f);
        testing::make_store_file(store, 15, "UPDATE store SET name = '新しい版の店'");
      }

      EXPECT_TRUE(testing::killed_in_child([&] {
        p.restart();
        testing::die_at(step);
        (void)p.call("restore_backup", path_arg(source / "saved.hrvbk"));
      })) << label;

      p.restart();
      const bool restored = step == db::SwapStep::renamed;
      const bool old_too_new = too_new && !restored;
      EXPECT_EQ(p.started().trouble.trouble, old_too_new ? std::optional<std::string>("too_new") : std::nullopt)
          << label;
      if (old_too_new) {
        EXPECT_EQ(query_text(p.dir() / "shift.db", "SELECT name FROM store"), "新しい版の店") << label;
        continue;
      }
      EXPECT_EQ(staff_named(p.conn(), restored ? "控えの人" : "今の人"), 1) << label;
      EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff"), 1) << label;
    }
  }
}

// Rebuilds a table of a store file with its definition edited, as a program of its own could: the
// rows and the table's indexes stay as they were.
void rebuild_table(const fs::path& file, const std::string& table, const std::function<std::string(std::string)>& edit) {
  auto conn = db::Connection::open(file, db::OpenMode::read_write);
  ASSERT_TRUE(conn);
  const std::string sql = *conn->query_value<std::string>("SELECT sql FROM sqlite_schema WHERE name = ?1", table);
  auto indexes = *conn->query_list("SELECT sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL",
                                   [](const db::Statement& st) { return st.text(0); }, table);
  std::string edited = edit(sql);
  edited.replace(edited.find(table), table.size(), table + "_edited");
  std::string script = "PRAGMA foreign_keys = OFF; BEGIN; " + edited + "; INSERT INTO " + table + "_edited SELECT * FROM " +
                       table + "; DROP TABLE " + table + "; ALTER TABLE " + table + "_edited RENAME TO " + table + ";";
  for (const std::string& index : indexes) script += index + ";";
  ASSERT_TRUE(conn->exec(script + "COMMIT;"));
}

// Adds a table constraint before the closing bracket of a table's definition.
std::function<std::string(std::string)> with_clause(const std::string& clause) {
  return [clause](std::string sql) { return sql.insert(sql.rfind(')'), ", " + clause); };
}

// Changes a column's definition: the text from its name up to the next comma.
std::function<std::string(std::string)> with_column(const std::string& column, const std::string& definition) {
  return [column, definition](std::string sql) {
    const std::size_t at = sql.find("\n  " + column + " ") + 3;
    return sql.replace(at, sql.find(',', at) - at, definition);
  };
}

// Edits what SQLite itself keeps of a file, which only a program that turns SQLite's defences off
// can do.
void edit_schema(const fs::path& file, const std::string& sql) {
  auto conn = db::Connection::open(file, db::OpenMode::read_write);
  ASSERT_TRUE(conn);
  int now = -1;
  ASSERT_EQ(sqlite3_db_config(conn->handle(), SQLITE_DBCONFIG_DEFENSIVE, 0, &now), SQLITE_OK);
  ASSERT_TRUE(conn->exec("PRAGMA writable_schema = ON; " + sql + "; PRAGMA writable_schema = OFF"));
}

// A copy handed over by another shop is taken as data, never as code: its rows go into a store our
// migrations made, so nothing the copy defines governs the store afterwards. A copy that holds any
// other object (a trigger, a view, another table, index or column), lacks one of ours, holds rows
// our rules refuse, or is damaged, is refused before anything is replaced. Afterwards, whatever
// the copy said, a second person of the same name and a second shift on one day are both kept, a
// pattern deleted takes nobody with it, a new person costs no more than a person, and saves go on.
TEST(BackupCommands, ACopyIsTakenAsDataNeverAsCode) {
  testing::TempFolder user;
  const fs::path made = made_copy(
      user.path(),
      "INSERT INTO staff (name) VALUES ('控えの人');"
      "INSERT INTO shift_assignment (staff_id, date, kind) VALUES (last_insert_rowid(), '2026-01-05', 'rest');");
  constexpr const char* kEndless =
      " AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n AS version FROM r";
  struct Case {
    const char* file;
    std::function<void(const fs::path&)> change;  // of the copy made above; nothing for an older copy of ours
    Taken taken;
  };
  auto sql = [](const std::string& script) {
    return [script](const fs::path& f) { ASSERT_TRUE(db::Connection::open(f, db::OpenMode::read_write)->exec(script)); };
  };
  const Case cases[] = {
      {"whole.hrvbk", sql(""), Taken::restored},
      {"older.hrvbk", nullptr, Taken::restored},
      {"our-index-worded-otherwise.hrvbk",
       sql("DROP INDEX idx_staff_status; CREATE INDEX idx_staff_status ON staff (status ASC, \"sort_order\");"), Taken::restored},
      {"our-index-made-unique.hrvbk",
       sql("DROP INDEX idx_staff_status; CREATE UNIQUE INDEX idx_staff_status ON staff(status, sort_order);"), Taken::restored},
      {"one-name-replaces.hrvbk",
       [](const fs::path& f) { rebuild_table(f, "staff", with_clause("UNIQUE(name) ON CONFLICT REPLACE")); }, Taken::restored},
      {"one-shift-a-day.hrvbk",
       [](const fs::path& f) { rebuild_table(f, "shift_assignment", with_clause("UNIQUE(date) ON CONFLICT REPLACE")); },
       Taken::restored},
      {"staff-go-with-a-pattern.hrvbk",
       [](const fs::path& f) {
         rebuild_table(f, "staff",
                       with_column("store_id", "store_id INTEGER NOT NULL DEFAULT 1 REFERENCES shift_pattern(id) ON DELETE CASCADE"));
       },
       Taken::restored},
      {"nobody-new.hrvbk", [](const fs::path& f) { rebuild_table(f, "staff", with_clause("CHECK (id < 2)")); }, Taken::restored},
      {"heavy-default.hrvbk",
       [](const fs::path& f) {
         rebuild_table(f, "staff", with_column("created_at", "created_at TEXT NOT NULL DEFAULT (randomblob(3000000))"));
       },
       Taken::restored},
      {"sequence-at-its-end.hrvbk", sql("DELETE FROM sqlite_sequence WHERE name = 'staff'; "
                                          "INSERT INTO sqlite_sequence (name, seq) VALUES ('staff', 9223372036854775807)"), Taken::restored},
      {"drops-each-person.hrvbk",
       sql("CREATE TRIGGER t AFTER INSERT ON staff BEGIN DELETE FROM staff WHERE id = NEW.id; END;"), Taken::refused},
      {"view.hrvbk", sql("CREATE VIEW everyone AS SELECT name FROM staff;"), Taken::refused},
      {"endless-version.hrvbk", sql(std::string("DROP TABLE schema_version; CREATE VIEW schema_version") + kEndless), Taken::refused},
      {"endless-store.hrvbk", sql(std::string("DROP TABLE store; CREATE VIEW store") + kEndless), Taken::refused},
      {"table.hrvbk", sql("CREATE TABLE notes (body TEXT);"), Taken::refused},
      {"index.hrvbk", sql("CREATE INDEX idx_staff_name ON staff(name);"), Taken::refused},
      {"column.hrvbk", sql("ALTER TABLE staff ADD COLUMN nickname TEXT;"), Taken::refused},
      {"made-column.hrvbk",
       sql("ALTER TABLE staff ADD COLUMN big BLOB GENERATED ALWAYS AS (zeroblob(2000000)) VIRTUAL;"), Taken::refused},
      {"missing-table.hrvbk", sql("DROP TABLE app_setting;"), Taken::refused},
      {"role-of-nobody.hrvbk", sql("PRAGMA foreign_keys = OFF; INSERT INTO staff_role (staff_id, role_id) VALUES (999, 1);"),
       Taken::refused_by_rows},
      {"store-made-by-a-module.hrvbk",
       [](const fs::path& f) {
         edit_schema(f, "UPDATE sqlite_schema SET sql = 'CREATE VIRTUAL TABLE store USING json_each' WHERE name = 'store'");
       },
       Taken::refused},
      {"pages-of-another-table.hrvbk",
       [](const fs::path& f) {
         edit_schema(f, "UPDATE sqlite_schema SET rootpage = (SELECT rootpage FROM sqlite_schema WHERE name = 'role') "
                        "WHERE name = 'staff_role'");
       },
       Taken::refused},
      {"bytes-overwritten-in-the-middle.hrvbk",
       [](const fs::path& f) {
         std::fstream file(f, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(static_cast<std::streamoff>(fs::file_size(f) / 2 / 4096 * 4096));
         file << std::string(4096, 'Z');
         ASSERT_TRUE(file.flush());
       },
       Taken::refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = user / c.file;
    if (c.change) {
      fs::copy_file(made, file);
      c.change(file);
    } else {
      testing::make_store_file(file, 9,
                               "INSERT INTO staff (name) VALUES ('控えの人');"
                               "INSERT INTO shift_assignment (staff_id, date, kind) VALUES (1, '2026-01-05', 'rest');");
    }
    StartedProgram p;
    ASSERT_TRUE(p.conn().exec(
        "INSERT INTO staff (name) VALUES ('今の人');"
        "INSERT INTO shift_assignment (staff_id, date, kind) VALUES (last_insert_rowid(), '2026-01-05', 'rest');"));
    check_then_restore(p, file, c.taken);
    const std::string saved = p.call(
        "save_staff", R"({"input":{"name":"控えの人","employment":"part","status":"active","availableWeekdays":127,)"
                      R"("fixedWeekdays":0,"roleIds":[1]}})");
    if (!saved.starts_with(R"({"ok":)")) {
      ADD_FAILURE() << saved;
      continue;
    }
    ASSERT_TRUE(p.conn().execute("INSERT INTO shift_assignment (staff_id, date, kind) VALUES (?1, '2026-01-05', 'rest')",
                                 static_cast<std::int64_t>(std::stoll(saved.substr(6)))));
    EXPECT_EQ(p.call("delete_pattern", R"({"id":1})"), R"({"ok":null})");
    p.restart();
    EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff"), 2);
    EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM shift_assignment"), 2);
    EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff_role"), 1);
    EXPECT_LT(*p.conn().query_value<std::int64_t>("PRAGMA page_count"), 200);
    EXPECT_EQ(*p.conn().query_value<std::string>("PRAGMA integrity_check"), "ok");
  }
}

// Forty thousand empty tables of its own are told apart from a copy of ours at once.
TEST(BackupCommands, AFileFullOfTablesIsRefusedAtOnce) {
  testing::TempFolder user;
  const fs::path file = made_copy(user.path());
  // Written straight into the schema, all on the pages of one empty table: SQLite would take
  // minutes to make as many one by one.
  ASSERT_TRUE(db::Connection::open(file, db::OpenMode::read_write)->exec("CREATE TABLE t0 (x)"));
  edit_schema(file,
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
              "INSERT INTO sqlite_schema SELECT 'table', 't' || i, 't' || i, "
              "(SELECT rootpage FROM sqlite_schema WHERE name = 't0'), 'CREATE TABLE t' || i || ' (x)' FROM n");
  StartedProgram p;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(p.call("check_backup", path_arg(file)), R"({"ok":{"kind":"not_ours","version":null,"staff":null,"shifts":null}})");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));  // was over a minute
}

// What a folder holds: each name with a digest of its bytes and the time it was last written.
std::map<std::string, std::pair<std::size_t, std::int64_t>> held_in(const fs::path& folder) {
  std::map<std::string, std::pair<std::size_t, std::int64_t>> out;
  for (const std::string& name : names_in(folder)) {
    struct stat st {};
    EXPECT_EQ(::stat((folder / name).c_str(), &st), 0);
    out[name] = {std::hash<std::string>{}(testing::read_file(folder / name)),
                 st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec};
  }
  return out;
}

// A store file with its log, as a user copies one while the program has it open (with the log's
// index beside it too, or without), on a disk that can be written and on one that cannot: the
// check and the restore read it whole, with the rows of its log, and nothing is added, changed or
// left beside it, the log's index included, which no program uses. So is a file in log mode whose
// log is gone.
TEST(BackupCommands, NothingIsAddedBesideAChosenFileWithItsLog) {
  testing::TempFolder user;
  const fs::path live = user / "live" / "shift.db";
  fs::create_directories(live.parent_path());
  {
    auto c = db::open_and_migrate(live);
    ASSERT_TRUE(c && c->exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint = 0"));
    fs::create_directories(user / "log-gone");
    fs::copy_file(live, user / "log-gone" / "copy.db");
    ASSERT_TRUE(c->execute("INSERT INTO staff (name) VALUES (?1)", "控えの人"));
    // Copied while the program had it open: the file, the log that holds the person, its index.
    for (const char* ending : {"", "-wal", "-shm"}) {
      for (const char* folder : {"with-log", "on-a-disc", "with-index"}) {
        if (std::string_view(ending) == "-shm" && std::string_view(folder) != "with-index") continue;
        fs::create_directories(user / folder);
        fs::copy_file(live.string() + ending, (user / folder / "copy.db").string() + ending);
      }
    }
  }
  testing::ReadOnlyMount disc(user / "on-a-disc");
  struct Case {
    const char* folder;
    std::int64_t staff;
  };
  for (const Case& c : {Case{"with-log", 1}, Case{"on-a-disc", 1}, Case{"with-index", 1}, Case{"log-gone", 0}}) {
    SCOPED_TRACE(c.folder);
    if (std::string_view(c.folder) == "on-a-disc" && !disc.read_only()) continue;
    const fs::path chosen = user / c.folder / "copy.db";
    const auto before = held_in(chosen.parent_path());
    StartedProgram p;
    const std::string checked = p.call("check_backup", path_arg(chosen));
    EXPECT_EQ(checked, R"({"ok":{"kind":"ok","version":14,"staff":)" + std::to_string(c.staff) + R"(,"shifts":0}})");
    EXPECT_EQ(held_in(chosen.parent_path()), before);
    EXPECT_EQ(p.call("restore_backup", path_arg(chosen)), R"({"ok":null})");
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), c.staff);
    EXPECT_EQ(held_in(chosen.parent_path()), before);
  }
  if (!disc.read_only()) GTEST_SKIP() << "no right to mount a folder read-only";
}

// A statement written into the schema to cost SQLite time and memory while it parses it (some
// megabytes of a list): refused at once by the check and the restore, with little memory.
TEST(BackupCommands, ASchemaBuiltToCostIsRefusedAtOnce) {
  testing::TempFolder user;
  const fs::path made = made_copy(user.path());
  const std::string long_list = "replace(hex(zeroblob(5000000)), '00', '1,') || '1'";
  const std::string edits[] = {
      "INSERT INTO sqlite_schema VALUES ('view', 'v', 'v', 0, 'CREATE VIEW v AS SELECT 1 WHERE 1 IN (' || " + long_list + " || ')')",
      "UPDATE sqlite_schema SET sql = substr(sql, 1, length(sql) - 1) || ', CHECK (status IN (' || " + long_list +
          " || ')))' WHERE name = 'staff'",
  };
  StartedProgram p;
  for (const std::string& edit : edits) {
    SCOPED_TRACE(edit);
    const fs::path file = user / "costly.hrvbk";
    fs::remove(file);
    fs::copy_file(made, file);
    edit_schema(file, edit);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(p.call("check_backup", path_arg(file)), R"({"ok":{"kind":"not_ours","version":null,"staff":null,"shifts":null}})");
    EXPECT_EQ(p.call("restore_backup", path_arg(file)), R"({"err":"not_ours"})");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));  // was 7 s and more
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);  // kilobytes; was 848 MB
  }
}

// An id once given is never given again, whatever a copy holds: a role and a pattern added and
// deleted before the copy was made keep their ids from coming back after the restore, and a copy
// whose counters are absurd (far behind its rows, or at their end) still restores and saves go on.
TEST(BackupCommands, IdsAreNeverGivenTwice) {
  struct Case {
    const char* name;
    const char* counters;  // run on the copy; empty for the copy as made
    std::int64_t next_role;
    std::int64_t next_pattern;
  };
  const Case cases[] = {
      {"as made", "", 6, 5},
      {"behind", "UPDATE sqlite_sequence SET seq = 1", 5, 4},
      {"at the end", "UPDATE sqlite_sequence SET seq = 9223372036854775807", 5, 4},
      {"far beyond", "UPDATE sqlite_sequence SET seq = seq + 100000000000", 5, 4},
  };
  testing::TempFolder user;
  const fs::path made = made_copy(
      user.path(),
      "INSERT INTO role (name, sort_order) VALUES ('消す係', 5); DELETE FROM role WHERE id = 5;"
      "INSERT INTO shift_pattern (name, start_min, end_min, break_min, sort_order) VALUES ('消す', 60, 120, 0, 9);"
      "DELETE FROM shift_pattern WHERE name = '消す';");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = user / "copy.hrvbk";
    fs::remove(file);
    fs::copy_file(made, file);
    ASSERT_TRUE(db::Connection::open(file, db::OpenMode::read_write)->exec(c.counters));
    StartedProgram p;
    ASSERT_EQ(p.call("restore_backup", path_arg(file)), R"({"ok":null})");
    p.restart();
    ASSERT_TRUE(p.conn().exec("INSERT INTO role (name, sort_order) VALUES ('新しい係', 6);"
                              "INSERT INTO shift_pattern (name, start_min, end_min, break_min, sort_order) "
                              "VALUES ('新しい', 60, 120, 0, 9);"));
    EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT id FROM role WHERE name = '新しい係'"), c.next_role);
    EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT id FROM shift_pattern WHERE name = '新しい'"), c.next_pattern);
  }
}

// One transaction of a program writing a chosen store. What it keeps true spans tables that a
// reader takes far apart: each person it adds comes with her shift, and the store's name and a
// setting both hold the number of such shifts. Its other change touches many pages, so that the
// log grows and is folded back into the file.
constexpr const char* kWriterStep =
    "BEGIN; "
    "UPDATE staff SET status = CASE status WHEN 'active' THEN 'retired' ELSE 'active' END, "
    "sort_order = sort_order + 1 WHERE id % 7 = abs(random()) % 7; "
    "INSERT INTO staff (name) VALUES ('書き手'); "
    "INSERT INTO shift_assignment (staff_id, date, kind) VALUES (last_insert_rowid(), '2026-01-05', 'rest'); "
    "UPDATE store SET name = (SELECT COUNT(*) FROM shift_assignment); "
    "UPDATE legal_setting SET note = (SELECT COUNT(*) FROM shift_assignment) WHERE key = 'week_start'; "
    "COMMIT;";

// The number of the writer's shifts in a store taken from it, once every table agrees on it.
std::int64_t writers_shifts_agreeing(db::Connection& c) {
  const std::int64_t shifts = *c.query_value<std::int64_t>("SELECT COUNT(*) FROM shift_assignment");
  EXPECT_EQ(*c.query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = '書き手'"), shifts);
  EXPECT_EQ(*c.query_value<std::string>("SELECT name FROM store"), std::to_string(shifts));
  EXPECT_EQ(*c.query_value<std::string>("SELECT note FROM legal_setting WHERE key = 'week_start'"), std::to_string(shifts));
  return shifts;
}

// A chosen store that another program writes all the while: each check and each restore takes
// one whole state of it, which stays sound after a new start.
TEST(BackupCommands, AStoreBeingWrittenIsTakenAsOneWholeState) {
  constexpr int kOthers = 20000;
  testing::TempFolder shared;
  const fs::path live = shared / "shift.db";
  {
    auto c = db::open_and_migrate(live);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(kOthers) +
                        ") INSERT INTO staff (name, sort_order) SELECT hex(randomblob(40)), i FROM n; "
                        "INSERT INTO shift_backup (year, month) VALUES (2026, 1); "
                        "INSERT INTO shift_backup_row (backup_id, staff_id, date, kind) "
                        "SELECT 1, id, '2026-01-05', 'rest' FROM staff; "
                        "UPDATE store SET name = '0'; UPDATE legal_setting SET note = '0' WHERE key = 'week_start';"));
  }
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    auto c = db::open_and_migrate(live);
    for (;;) {
      if (!c->exec(kWriterStep)) (void)c->exec("ROLLBACK");
    }
  }
  StartedProgram p;
  std::set<std::int64_t> states;
  {
    // The writer ends here, whichever way the rounds end.
    struct Stop {
      pid_t pid;
      ~Stop() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    } stop{writer};
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(round);
      // The check counts the writer's people and shifts in one state too.
      const std::string checked = p.call("check_backup", path_arg(live));
      const std::optional<testing::Match> counts =
          testing::Pattern(R"re("staff":([0-9]+),"shifts":([0-9]+))re").search(checked);
      ASSERT_TRUE(counts) << checked;
      EXPECT_EQ(std::stoll((*counts)[1]) - std::stoll((*counts)[2]), kOthers) << checked;
      ASSERT_EQ(p.call("restore_backup", path_arg(live)), R"({"ok":null})");
      EXPECT_EQ(*p.conn().query_value<std::string>("PRAGMA integrity_check"), "ok");
      states.insert(writers_shifts_agreeing(p.conn()));
    }
  }
  EXPECT_GT(states.size(), 1u);  // the store was written while it was taken
  p.restart();
  EXPECT_EQ(*p.conn().query_value<std::string>("PRAGMA integrity_check"), "ok");
  EXPECT_GE(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff"), kOthers);
  writers_shifts_agreeing(p.conn());
}

// A whole copy of ours whose latest rows are still in its log (the file and its log copied while
// the program had it open, with no index of the log beside them), restored into a store folder with
// room for neither those rows nor the store made of them: the user is told the disk is full, and
// nothing changed. The check of the same copy reads a private copy of the file and its log, made in
// the data folder, or where the data folder is full or cannot be written, in the temporary folder:
// it counts the copy while either has room, and tells a full disk once neither has.
TEST(BackupCommands, AFullDiskIsToldWhereTheStoreLiesAndTheCheckCopiesWhereThereIsRoom) {
  testing::TempFolder user;
  const fs::path chosen = user / "copied" / "live.db";
  fs::create_directory(user / "copied");
  fs::create_directory(user / "temporary");
  {
    const fs::path live = user / "live.db";
    auto c = db::open_and_migrate(live);
    ASSERT_TRUE(c && c->exec("PRAGMA wal_autocheckpoint = 0"));
    ASSERT_TRUE(c->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                        "INSERT INTO staff (name) SELECT hex(randomblob(500)) FROM n"));
    ASSERT_GT(fs::file_size(db::wal_path(live)), 1000000u);
    fs::copy_file(live, chosen);
    fs::copy_file(db::wal_path(live), db::wal_path(chosen));
  }
  constexpr const char* kCounted = R"({"ok":{"kind":"ok","version":14,"staff":1500,"shifts":0}})";
  constexpr const char* kFull =
      R"({"err":"パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。"})";
  const auto chosen_names = names_in(chosen.parent_path());
  StartedProgram p;
  testing::SmallDisk store_disk(p.dir(), 512 * 1024);
  if (!store_disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  const testing::TemporaryFolderAt temporary(user / "temporary");
  p.restart();
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
  const auto before = names_in(p.dir());
  EXPECT_EQ(p.call("check_backup", path_arg(chosen)), kCounted);
  EXPECT_EQ(p.call("restore_backup", path_arg(chosen)), kFull);
  EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
  EXPECT_EQ(names_in(p.dir()), before);
  {
    testing::ReadOnlyMount read_only(p.dir());
    if (!read_only.read_only()) GTEST_SKIP() << "no right to mount a folder read-only";
    EXPECT_EQ(p.call("check_backup", path_arg(chosen)), kCounted);
  }
  EXPECT_EQ(names_in(chosen.parent_path()), chosen_names);
  EXPECT_EQ(names_in(user / "temporary"), std::vector<std::string>{});
  {
    testing::SmallDisk temporary_disk(user / "temporary", 512 * 1024);
    ASSERT_TRUE(temporary_disk.mounted());
    EXPECT_EQ(p.call("check_backup", path_arg(chosen)), kFull);
  }
  EXPECT_EQ(names_in(chosen.parent_path()), chosen_names);
}

// Once the store is swapped, the restore is done and says so, even while another program holds the
// store registry under a write lock: the restored store is open and the pruning ran; the store
// list takes the restored name at the next start.
TEST(BackupCommands, ARestoreAnswersOkOnceTheStoreIsSwapped) {
  testing::TempFolder user;
  testing::make_store_file(user / "saved.hrvbk", 14,
                           "UPDATE store SET name = '控えの店'; INSERT INTO staff (name) VALUES ('控えの人');");
  StartedProgram p;
  const fs::path backups = p.dir() / "backup";
  for (int day = 1; day <= 6; ++day) {
    testing::write_file(db::auto_backup_path(p.dir(), "2020-01-0" + std::to_string(day) + "_1200-before-restore"), "");
  }
  auto registry = db::Connection::open(p.dir() / "stores.sqlite", db::OpenMode::read_write);
  ASSERT_TRUE(registry && registry->exec("BEGIN IMMEDIATE"));

  EXPECT_EQ(p.call("restore_backup", path_arg(user / "saved.hrvbk")), R"({"ok":null})");
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
  std::vector<std::string> undo_copies;
  for (const std::string& name : names_in(backups)) {
    if (name.find("-before-restore") != std::string::npos) undo_copies.push_back(name);
  }
  ASSERT_EQ(undo_copies.size(), 5u);  // the two oldest of seven gave way
  EXPECT_EQ(undo_copies[0], "auto-2020-01-03_1200-before-restore.hrvbk");

  ASSERT_TRUE(registry->exec("ROLLBACK"));
  registry = db::Connection();
  EXPECT_EQ(query_text(p.dir() / "stores.sqlite", "SELECT name FROM profiles WHERE id = 1"), "");
  p.restart();
  EXPECT_EQ(staff_named(p.conn(), "控えの人"), 1);
  EXPECT_EQ(query_text(p.dir() / "stores.sqlite", "SELECT name FROM profiles WHERE id = 1"), "控えの店");
}

// Copies stamped later than the clock now reads (a clock set back, a data folder carried over from
// a PC whose clock ran ahead) are left alone and never push out the copy just made: a restore
// keeps its undo copy, and start-up its day's copy, with the person saved before them.
TEST(BackupCommands, TheCopyJustMadeIsKeptWhateverTheClock) {
  testing::TempFolder user;
  testing::make_store_file(user / "saved.hrvbk", 14);
  struct Case {
    bool restore;               // else a new start, with no copy of the day yet
    const char* later_label;    // after a date in 2099
    std::size_t later_copies;   // as many as pruning keeps of the group
  };
  for (const Case& c : {Case{true, "_1200-before-restore", 5}, Case{false, "_0000", 10}}) {
    SCOPED_TRACE(c.restore ? "a restore" : "start-up");
    StartedProgram p;
    const fs::path backups = p.dir() / "backup";
    fs::remove_all(backups);
    fs::create_directory(backups);
    for (std::size_t day = 10; day < 10 + c.later_copies; ++day) {
      testing::write_file(db::auto_backup_path(p.dir(), "2099-01-" + std::to_string(day) + c.later_label), "later");
    }
    ASSERT_TRUE(p.call("save_staff", R"({"input":{"name":"いまの人","employment":"part","status":"active",)"
                                     R"("availableWeekdays":127,"fixedWeekdays":0,"roleIds":[1]}})")
                    .starts_with(R"({"ok":)"));
    if (c.restore) {
      EXPECT_EQ(p.call("restore_backup", path_arg(user / "saved.hrvbk")), R"({"ok":null})");
    } else {
      p.restart();
    }
    std::vector<std::string> made;
    for (const std::string& name : names_in(backups)) {
      if (!name.starts_with("auto-2099")) made.push_back(name);
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(query_int(backups / made[0], "SELECT COUNT(*) FROM staff WHERE name = 'いまの人'"), 1);
    EXPECT_EQ(names_in(backups).size(), c.later_copies + 1);  // no later copy gave way
  }
}

// Eleven pre-restore copies stamped next year, more than pruning keeps of the group: each restore's
// undo copy must still survive the restores after it, as it would with a right clock, so the
// person saved before the first restore can still be brought back after the second.
TEST(BackupCommands, CopiesStampedLaterPushOutNoUndoCopy) {
  testing::TempFolder user;
  testing::make_store_file(user / "saved.hrvbk", 14);
  StartedProgram p;
  const fs::path backups = p.dir() / "backup";
  const std::string next_year = std::to_string(std::stoi(db::backup_stamp_now().substr(0, 4)) + 1);
  for (int day = 10; day <= 20; ++day) {
    testing::write_file(db::auto_backup_path(p.dir(), next_year + "-01-" + std::to_string(day) + "_1200-before-restore"),
                        "later");
  }
  const auto undo_copies = [&] {
    std::set<std::string> made;
    for (const std::string& name : names_in(backups)) {
      if (name.find("-before-restore") != std::string::npos && !name.starts_with("auto-" + next_year)) {
        made.insert(name);
      }
    }
    return made;
  };

  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "最初の人"));
  ASSERT_EQ(p.call("restore_backup", path_arg(user / "saved.hrvbk")), R"({"ok":null})");
  const std::set<std::string> first = undo_copies();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "次の人"));
  ASSERT_EQ(p.call("restore_backup", path_arg(user / "saved.hrvbk")), R"({"ok":null})");

  const fs::path first_undo = backups / *first.begin();
  ASSERT_TRUE(fs::exists(first_undo));
  EXPECT_EQ(query_text(first_undo, "SELECT name FROM staff"), "最初の人");
  EXPECT_EQ(undo_copies().size(), 2u);
  EXPECT_EQ(names_in(backups).size(), 11u + 2 + 1);  // the later copies, the undo copies and the day's copy
}

// Many restores in one minute: each takes the next number, and pruning keeps the newest five
// pre-restore copies, so whatever was saved before each of the last five restores can still be
// brought back.
TEST(BackupCommands, PruningKeepsTheNewestPreRestoreCopies) {
  testing::TempFolder user;
  testing::make_store_file(user / "saved.hrvbk", 14);
  StartedProgram p;
  for (int restore = 1; restore <= 12; ++restore) {
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "人" + std::to_string(restore)));
    ASSERT_EQ(p.call("restore_backup", path_arg(user / "saved.hrvbk")), R"({"ok":null})");
  }
  std::set<std::string> kept;
  for (const std::string& name : names_in(p.dir() / "backup")) {
    if (name.find("-before-restore") == std::string::npos) continue;
    kept.insert(testing::query_text(p.dir() / "backup" / name, "SELECT name FROM staff"));
  }
  EXPECT_EQ(kept, (std::set<std::string>{"人8", "人9", "人10", "人11", "人12"}));
}

// The values a copy holds are held to the rules the commands' saves keep wherever a value sets how
// much work a command does: a copy breaking one (one value per case, written into a whole copy of
// ours) is refused as no copy of ours, and the store stays as it was. Values at the limits are
// taken. (A need count of 10^12 restored made the next month's planning run for minutes.)
TEST(BackupCommands, ACopyBreakingASaveRuleIsRefused) {
  const auto time_need = [](std::int64_t total, std::int64_t role_count) {
    return R"({"startMin":540,"endMin":1020,"total":)" + std::to_string(total) + R"(,"roles":[{"roleId":3,"count":)" +
           std::to_string(role_count) + "}]}";
  };
  const auto ranges = [](int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
      // Appended piece by piece: GCC 12 warns of an overlap, wrongly, on a text + a temporary.
      if (i) out += ',';
      out += R"({"startMin":)";
      out += std::to_string(15 * i);
      out += R"(,"endMin":)";
      out += std::to_string(15 * i + 15);
      out += '}';
    }
    return out + "]";
  };
  const auto first_day = [](const std::string& day) { return "[" + day + ",null,null,null,null,null,null]"; };
  const auto listed = [](int count, const std::function<std::string(int)>& entry) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
      if (i) out += ',';
      out += entry(i);
    }
    return out + "]";
  };
  const auto rules = [](const std::string& members) {
    return "INSERT OR REPLACE INTO scheduling_rules (id, body) VALUES (1, '{" + members + "}');";
  };
  const auto hours = [](const std::string& week) {
    return "UPDATE staff SET weekly_hours = '" + week + "' WHERE name = '控えの人';";
  };
  const auto override_count = [](const std::string& count) {
    return "INSERT INTO need_override (date, role_id, pattern_id, count) VALUES ('2026-01-06', 3, 1, " + count + ");";
  };
  const auto profile = [](int i) { return R"({"id":"p)" + std::to_string(i) + R"(","name":"型","needs":[]})"; };
  const auto pair = [](int) { return std::string(R"({"staffA":1,"staffB":2,"sameDay":true})"); };
  struct Case {
    const char* file;
    std::string sql;
    bool ours;
  };
  const Case cases[] = {
      {"whole.hrvbk", "", true},
      {"at-the-limits.hrvbk",
       "UPDATE need_default SET count = 99;" + override_count("0") +
           "INSERT INTO need_override (date, role_id, pattern_id, count) VALUES ('2026-01-07', 3, 1, 99);" +
           rules(R"("openingHours":)" + first_day(ranges(12)) + R"(,"weekdayNeeds":)" + first_day("[" + time_need(300, 300) + "]")) +
           hours(first_day(ranges(12))),
       true},
      {"need-default-huge.hrvbk", "UPDATE need_default SET count = 1000000000000;", false},
      {"need-default-past-the-most.hrvbk", "UPDATE need_default SET count = 100 WHERE rowid = 1;", false},
      {"need-default-a-word.hrvbk", "UPDATE need_default SET count = 'many' WHERE rowid = 1;", false},
      {"need-override-huge.hrvbk", override_count("1000000000000"), false},
      {"need-override-infinite.hrvbk", override_count("9e999"), false},
      {"need-override-largest.hrvbk", override_count("9223372036854775807"), false},
      {"need-override-below-zero.hrvbk", override_count("-1"), false},
      {"time-need-huge.hrvbk", rules(R"("weekdayNeeds":)" + first_day("[" + time_need(1000000000000, 0) + "]")), false},
      {"time-need-role-past-the-most.hrvbk", rules(R"("weekdayNeeds":)" + first_day("[" + time_need(301, 301) + "]")), false},
      {"thirteen-opening-hours.hrvbk", rules(std::string(R"("openingHours":)") + first_day(ranges(13))), false},
      {"too-many-profiles.hrvbk", rules(std::string(R"("profiles":)") + listed(101, profile)), false},
      {"too-many-pairs.hrvbk", rules(std::string(R"("pairs":)") + listed(501, pair)), false},
      {"rules-that-do-not-read.hrvbk", rules("\"profiles\":"), false},
      {"weekly-hours-past-the-day.hrvbk", hours(first_day(R"([{"startMin":0,"endMin":1000000000000}])")), false},
      {"thirteen-weekly-hours.hrvbk", hours(first_day(ranges(13))), false},
  };
  testing::TempFolder user;
  const fs::path made = made_copy(
      user.path(),
      "INSERT INTO staff (name) VALUES ('控えの人'), ('二人目');"
      "INSERT INTO need_override (date, role_id, pattern_id, count) VALUES ('2026-01-05', 3, 1, 2);");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = user / c.file;
    fs::copy_file(made, file);
    ASSERT_TRUE(db::Connection::open(file, db::OpenMode::read_write)->exec(c.sql));
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
    const auto copies_before = names_in(p.dir() / "backup");
    EXPECT_EQ(p.call("restore_backup", path_arg(file)), c.ours ? R"({"ok":null})" : R"({"err":"not_ours"})");
    EXPECT_EQ(staff_named(p.conn(), "控えの人"), c.ours ? 1 : 0);
    if (c.ours) continue;
    EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
    EXPECT_EQ(names_in(p.dir() / "backup"), copies_before);
  }
}

// One call as the page makes it: answered with success, or with the refusal given.
struct Step {
  std::string command;
  std::string args = "{}";
  std::string refusal = "";
};

Step staff_step(const std::string& name, const std::string& more = "") {
  return {"save_staff", R"({"input":{"name":")" + name +
                            R"(","employment":"part_time","status":"active","availableWeekdays":127,"fixedWeekdays":0,)"
                            R"("roleIds":[3])" + more + "}}"};
}

Step rules_step(const std::string& members) { return {"save_scheduling_rules", R"({"rules":{)" + members + "}}"}; }

// A company operation on April 2026; the document's revision goes in when it is sent.
Step company_step(const std::string& op, const std::string& payload) {
  return {"company_command", R"({"op":")" + op + R"(","year":2026,"month":4,"payload":)" + payload + "}"};
}

// A single-store method run by the company on its copy of a member store.
Step member_step(std::int64_t store, const std::string& method, const std::string& args) {
  return company_step("config", R"({"storeId":)" + std::to_string(store) + R"(,"method":")" + method +
                                    R"(","args":)" + args + "}");
}

void run_steps(StartedProgram& p, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    std::string args = s.args;
    if (s.command == "company_command") {
      const auto revision = p.conn().query_value<std::int64_t>("SELECT revision FROM company_state WHERE id = 1");
      ASSERT_TRUE(revision);
      args = R"({"revision":)" + std::to_string(*revision) + "," + args.substr(1);
    }
    const std::string answer = p.call(s.command, args);
    const std::string call = s.command + " " + args.substr(0, 300);
    if (s.refusal.empty()) {
      EXPECT_TRUE(answer.starts_with(R"({"ok":)")) << call << " -> " << answer;
    } else {
      EXPECT_EQ(answer, R"({"err":")" + s.refusal + R"("})") << call;
    }
  }
}

// The values the restore holds to the saves' rules, and the company document, as text.
std::string judged_values(db::Connection& c) {
  static const char* const kQueries[] = {
      "SELECT group_concat(quote(id)||quote(name)||quote(active), '|') FROM (SELECT * FROM role ORDER BY id)",
      "SELECT group_concat(quote(id)||quote(name)||quote(status)||quote(weekly_hours), '|') "
      "FROM (SELECT * FROM staff ORDER BY id)",
      "SELECT group_concat(quote(id)||quote(start_min)||quote(end_min)||quote(break_min), '|') "
      "FROM (SELECT * FROM shift_pattern ORDER BY id)",
      "SELECT group_concat(v, '|') FROM (SELECT quote(day_kind)||quote(role_id)||quote(pattern_id)||quote(count) AS v "
      "FROM need_default ORDER BY v)",
      "SELECT group_concat(v, '|') FROM (SELECT quote(date)||quote(role_id)||quote(pattern_id)||quote(count) AS v "
      "FROM need_override ORDER BY v)",
      "SELECT group_concat(quote(staff_id)||quote(date)||quote(kind)||quote(pattern_id), '|') "
      "FROM (SELECT * FROM shift_assignment ORDER BY staff_id, date)",
      "SELECT quote((SELECT body FROM scheduling_rules))",
      "SELECT quote((SELECT body FROM company_state))",
  };
  std::string out;
  for (const char* q : kQueries) {
    auto v = c.query_value<std::optional<std::string>>(q);
    out += (v ? v->value_or("") : "<" + v.error().message + ">") + "\n";
  }
  return out;
}

// Whatever the program's own commands leave in a store, a copy of it is one the restore takes:
// make_backup's copy and every copy the program takes by itself before a change.
TEST(BackupCommands, WhatTheCommandsWriteTheRestoreTakes) {
  const std::string kFixedBreak =
      "指定済みの休憩が新しい勤務時間に収まりません。「休憩・勤務後の休み」で休憩開始を変更するか、"
      "自動設定へ戻してから保存してください";
  const std::string kRuleNamesPattern =
      "この勤務には休憩・勤務後の休みの追加設定があります。その設定を解除して保存してから削除してください";
  const std::string kRoleInUse =
      "この仕事は必要な人数・その日だけの人数で使われているので、消せません。「これからは使わない」にしてください";
  // Role 5 is the first role a store adds to the four it starts with.
  const std::string kNeedsOfRole5 =
      R"("weekdayNeeds":[null,[{"startMin":540,"endMin":1020,"total":2,"roles":[[5,1]]}],null,null,null,null,null])";
  struct Row {
    const char* name;
    int version;              // of the store file the program starts on
    const char* older_rows;  // what an older release left in that file
    std::vector<Step> steps;
  };
  const Row rows[] = {
      {"a pattern named by a rule changes its times and break",
       db::kSchemaVersion,
       "",
       {rules_step(R"("patternRules":[[1,720,"next_day"],[2,null,"after_end"]])"),
        {"save_pattern", R"({"pattern":{"id":1,"name":"朝","startMin":600,"endMin":1020,"breakMin":30}})"},
        {"save_pattern", R"({"pattern":{"id":2,"name":"夜","startMin":1200,"endMin":1800,"breakMin":600}})"},
        {"save_pattern", R"({"pattern":{"id":1,"name":"朝","startMin":730,"endMin":1020,"breakMin":30}})", kFixedBreak},
        {"delete_pattern", R"({"id":1})", kRuleNamesPattern},
        {"delete_pattern", R"({"id":3})"}}},
      {"a role named by the rules is renamed and retired",
       db::kSchemaVersion,
       "",
       {{"add_role", R"({"name":"レジ"})"},
        rules_step(kNeedsOfRole5 +
                   R"(,"profiles":[{"id":"p","name":"型","needs":[{"startMin":0,"endMin":60,"total":1,"roles":[[5,1]]}]}],)"
                   R"("dateNeeds":[{"date":"2026-01-05","needs":[{"startMin":0,"endMin":60,"total":0,"roles":[[5,0]]}]}])"),
        {"rename_role", R"({"id":5,"name":"会計"})"},
        {"set_role_active", R"({"id":5,"active":false})"},
        {"delete_role", R"({"id":5})", kRoleInUse}}},
      {"people kept apart by the rules retire",
       db::kSchemaVersion,
       "",
       {staff_step("一人目"), staff_step("二人目"), rules_step(R"("pairs":[[1,2,true]])"),
        {"save_staff", R"({"input":{"id":1,"name":"一人目","employment":"part_time","status":"retired",)"
                       R"("availableWeekdays":127,"fixedWeekdays":0,"roleIds":[]}})"}}},
      {"weekly hours, then the opening days and hours change",
       db::kSchemaVersion,
       "",
       {staff_step("時間の人", R"(,"weeklyHours":[[{"startMin":540,"endMin":1020}],null,[],null,null,null,[[0,1440]]])"),
        {"save_store", R"({"store":{"name":"店","openWeekdays":0,"openFrom":600,"openTo":900,"costLocked":false,)"
                       R"("setupStep":9,"hasPin":false}})"},
        rules_step(R"("openingHours":[[],[{"startMin":600,"endMin":690}],null,null,null,null,null])")}},
      {"need counts past the most, below the least, and of a pattern deleted",
       db::kSchemaVersion,
       "",
       {{"save_needs", R"({"dayKind":"busy","cells":[[3,1,150],[4,2,0],[3,9,1]]})"},
        {"save_needs", R"({"dayKind":"祭り","cells":[[4,3,2]]})"},
        {"save_need_override", R"({"date":"2026-01-05","cells":[[3,1,0],[4,2,1000000]]})"},
        {"save_need_override", R"({"date":"2026-01-06","cells":[[4,3,-1],[3,3,99]]})"},
        {"delete_pattern", R"({"id":3})"}}},
      {"months planned and copied, then a pattern in use goes",
       db::kSchemaVersion,
       "",
       {staff_step("一人目"), staff_step("二人目"),
        {"set_assignment", R"({"assignment":{"staffId":1,"date":"2026-03-02","kind":"pattern","patternId":2}})"},
        {"set_assignment",
         R"({"assignment":{"staffId":2,"date":"2026-03-03","kind":"custom","fromMin":1300,"toMin":1700}})"},
        {"make_shift", R"({"year":2026,"month":4})"},
        {"make_shift", R"({"year":2026,"month":4})"},
        {"delete_pattern", R"({"id":2})"},
        {"restore_shift_backup", R"({"backupId":1})"}}},
      {"a store of the first version, upgraded",
       1,
       "",
       {staff_step("旧版の人"), {"save_needs", R"({"dayKind":"normal","cells":[[3,1,5]]})"}}},
      {"sample people of an older version, kept apart, then cleared",
       12,
       "INSERT INTO staff (name, is_sample) VALUES ('見本', 1)",
       {{"save_staff", R"({"input":{"name":"本当の人","employment":"part_time","status":"active",)"
                       R"("availableWeekdays":127,"fixedWeekdays":0,"roleIds":[3]}})"},
        rules_step(R"("pairs":[[1,2,true]])"),
        {"clear_sample_staff"}}},
      // A date's copy of a profile name is the cheapest way to the size that many roles, each named
      // by every need of every date, also reach: a document past any limit on one value.
      {"a scheduling rules document of tens of megabytes",
       db::kSchemaVersion,
       "",
       {{"save_scheduling_rules",
         R"({"rules":{"dateNeeds":[{"date":"2026-01-05","profileName":")" + std::string(65 << 20, 'x') +
             R"(","needs":[]}]}})"}}},
      {"company mode: every store's data in one document, changed by the company",
       db::kSchemaVersion,
       "",
       {{"save_staff", R"({"input":{"name":"本店の人","employment":"アルバイト","status":"休み中","startedOn":"いつか",)"
                       R"("availableWeekdays":255,"availableFrom":2000,"availableTo":3000,"fixedWeekdays":0,"roleIds":[3]}})"},
        {"create_store_profile", R"({"name":"駅前店"})"},
        {"switch_store_profile", R"({"id":2})"},
        {"add_role", R"({"name":"レジ"})"},
        staff_step("駅前の人"),
        staff_step("駅前の二人目"),
        rules_step(kNeedsOfRole5 + R"(,"pairs":[[1,2,false]],"patternRules":[[1,720,"none"]])"),
        {"company_enable"},
        member_step(2, "save_needs", R"({"dayKind":"busy","cells":[[3,1,300]]})"),
        member_step(2, "save_need_override", R"({"date":"2026-01-06","cells":[[4,2,300],[3,2,0]]})"),
        member_step(2, "save_pattern", R"({"pattern":{"id":1,"name":"朝","startMin":600,"endMin":1020,"breakMin":30}})"),
        member_step(2, "set_role_active", R"({"id":5,"active":false})"),
        company_step("add_store", R"({"name":"新店","templateId":2})"),
        company_step("bulk_people", R"({"names":["青木","石井"],"storeId":3,"templateId":null})"),
        company_step("generate", R"({"storeIds":[1,2,3]})"),
        company_step("merge_people", R"({"keepId":1,"removeId":2})"),
        company_step("undo", R"({"id":3})")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartedProgram source;
    if (row.version != db::kSchemaVersion) {
      source.started() = {};
      const fs::path store = source.dir() / "shift.db";
      for (const fs::path& f : {store, db::wal_path(store), db::shm_path(store)}) fs::remove(f);
      testing::make_store_file(store, row.version, row.older_rows);
      source.restart();
    }
    run_steps(source, row.steps);
    testing::TempFolder user;
    const fs::path made = user / "made.hrvbk";
    if (source.call("make_backup", path_arg(made)) != R"({"ok":null})") {
      ADD_FAILURE() << "no copy made";
      continue;
    }
    EXPECT_TRUE(source.call("check_backup", path_arg(made)).starts_with(R"({"ok":{"kind":"ok",)"));
    for (const auto& entry : fs::recursive_directory_iterator(source.dir())) {
      if (entry.path().filename().string().find("-before-") == std::string::npos) continue;
      SCOPED_TRACE(entry.path().filename().string());
      EXPECT_TRUE(source.call("check_backup", path_arg(entry.path())).starts_with(R"({"ok":{"kind":"ok",)"));
      StartedProgram other;
      EXPECT_EQ(other.call("restore_backup", path_arg(entry.path())), R"({"ok":null})");
    }
    StartedProgram target;
    const std::string restored = target.call("restore_backup", path_arg(made));
    EXPECT_EQ(restored, R"({"ok":null})");
    if (restored == R"({"ok":null})") {
      EXPECT_EQ(judged_values(target.conn()), judged_values(source.conn()));
    }
  }
}

}  // namespace
}  // namespace harvo::commands
