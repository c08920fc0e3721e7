#include "db/store_swap.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>

#include "db/backups.hpp"
#include "db/child_process.hpp"
#include "db/failing_sqlite_reads.hpp"
#include "db/file_size_limit.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/set_aside.hpp"
#include "db/store_files.hpp"
#include "db/store_import.hpp"
#include "db/temp_folder.hpp"
#include "db/time_limit.hpp"
#include "files/pending_file.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;
using testing::make_store_with_log;
using testing::names_in;
using testing::TempFolder;
using Names = std::vector<std::string>;

Names staff_names(Connection& c) {
  auto names = c.query_list("SELECT name FROM staff ORDER BY id", [](const Statement& s) { return s.text(0); });
  EXPECT_TRUE(names) << names.error().message;
  return names ? *names : Names{"<unreadable>"};
}

const Names kOldStore{"前の人", "ログの人"};
const Names kNewStore{"控えの人"};

// The first half of a file, as a copy killed part-way leaves it.
void cut_short(const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }

// What an earlier release's swap killed while it copied a chosen file under the store's name
// left there.
void make_copy_cut_short(const fs::path& dir, const fs::path& store) {
  testing::make_store_file(dir / "chosen.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
  fs::copy_file(dir / "chosen.hrvbk", store);
  cut_short(store);
}

// Not the mode a new file gets here, so that keeping it shows.
constexpr fs::perms kStoreMode = fs::perms(0640);

// Whatever step a kill falls on, the next start opens the old store with every committed row, or
// the new one without a trace of the old store's log.
TEST(StoreSwap, AKillAtAnyStepLeavesTheOldOrTheNewStoreWhole) {
  struct Case {
    std::optional<SwapStep> kill;
    const Names& expected;
  };
  const Case cases[] = {{SwapStep::copied, kOldStore},
                        {SwapStep::flushed, kOldStore},
                        {SwapStep::log_folded, kOldStore},
                        {SwapStep::renamed, kNewStore},
                        {std::nullopt, kNewStore}};
  static_assert(std::size(cases) == kSwapSteps.size() + 1);
  for (const Case& c : cases) {
    const int label = c.kill ? static_cast<int>(*c.kill) : -1;
    TempFolder dir;
    const fs::path store = dir / "shift.db";
    make_store_with_log(store);
    fs::permissions(store, kStoreMode);
    // An older version, upgraded when it is opened; read-only, as copies kept safe often are.
    testing::make_store_file(dir / "chosen.hrvbk", 9, "INSERT INTO staff (name) VALUES ('控えの人');");
    fs::permissions(dir / "chosen.hrvbk", fs::perms(0444));

    bool killed = testing::killed_in_child([&] {
      if (c.kill) {
        testing::die_at(*c.kill);
      }
      if (!replace_db_file(store, dir / "chosen.hrvbk")) ::_exit(1);
    });
    EXPECT_EQ(killed, c.kill.has_value()) << label;

    remove_unfinished_copies(dir.path(), files::OpenFiles::list());  // as the next start does first
    auto opened = open_store_db(dir.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, OpenStatus::ok) << label;
    EXPECT_EQ(staff_names(opened->conn), c.expected) << label;
    EXPECT_EQ(fs::status(store).permissions(), kStoreMode) << label;
    for (const std::string& name : names_in(dir.path())) EXPECT_FALSE(files::is_pending_file_name(name)) << label;
  }
}

// The new store file has the mode of the one it replaces, not the chosen file's: a read-only
// copy would otherwise leave a store that refuses every later write. (As root, permission bits
// stop no write, so the mode itself is what is checked.) With no store file, the new one gets
// what SQLite gives a store file it creates.
TEST(StoreSwap, TheNewStoreFileKeepsTheModeOfTheOldOne) {
  struct Case {
    std::optional<fs::perms> store;  // nothing: no store file yet
    fs::perms chosen;
    bool chosen_has_log;
    mode_t umask;
    fs::perms expected;
  };
  const Case cases[] = {
      {fs::perms(0644), fs::perms(0444), false, 022, fs::perms(0644)},
      {fs::perms(0600), fs::perms(0644), false, 022, fs::perms(0600)},
      {fs::perms(0660), fs::perms(0400), false, 077, fs::perms(0660)},
      {fs::perms(0640), fs::perms(0444), true, 022, fs::perms(0640)},
      {std::nullopt, fs::perms(0444), false, 022, fs::perms(0644)},
      {std::nullopt, fs::perms(0444), false, 027, fs::perms(0640)},
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(static_cast<int>(c.store.value_or(fs::perms::none))) + "/" +
                              std::to_string(static_cast<int>(c.chosen)) + "/" + std::to_string(c.chosen_has_log);
    TempFolder dir;
    const fs::path store = dir / "shift.db";
    if (c.store) {
      make_store_with_log(store);
      fs::permissions(store, *c.store);
    }
    fs::create_directories(dir / "chosen");
    const fs::path chosen = dir / "chosen" / "copy.hrvbk";
    if (c.chosen_has_log) {
      make_store_with_log(chosen);
    } else {
      testing::make_store_file(chosen, 14, "INSERT INTO staff (name) VALUES ('控えの人');");
    }
    fs::permissions(chosen, c.chosen);

    const mode_t before = ::umask(c.umask);
    auto r = replace_db_file(store, chosen);
    ::umask(before);
    ASSERT_TRUE(r) << label << ": " << r.error().message;
    EXPECT_EQ(fs::status(store).permissions(), c.expected) << label;
    EXPECT_EQ(fs::status(chosen).permissions(), c.chosen) << label;
  }
}

// A chosen file may be a live store whose latest changes still sit in its log beside it; what is
// taken from it and put in place must keep them.
TEST(StoreSwap, ATakenFileKeepsTheChangesInItsLog) {
  TempFolder dir;
  fs::create_directories(dir / "live");
  auto live = open_and_migrate(dir / "live" / "shift.db");
  ASSERT_TRUE(live);
  ASSERT_TRUE(live->exec("PRAGMA wal_autocheckpoint = 0"));
  ASSERT_TRUE(live->execute("INSERT INTO staff (name) VALUES (?1)", "佐藤"));
  ASSERT_GT(fs::file_size(dir / "live" / "shift.db-wal"), 0u);
  fs::create_directories(dir / "chosen");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::copy_file(dir / "live" / (std::string("shift.db") + suffix), dir / "chosen" / (std::string("copy.hrvbk") + suffix));
  }
  ASSERT_TRUE(open_and_migrate(dir / "shift.db"));

  auto check = check_backup(dir / "chosen" / "copy.hrvbk", dir.path());
  ASSERT_TRUE(check);
  EXPECT_EQ(check->staff, 1);
  {
    // No program holds the copied log's index: the file and its log are read from a private copy.
    LockWaits waits;
    auto taken = OutsideStore::open(dir / "chosen" / "copy.hrvbk", dir.path(), waits);
    ASSERT_TRUE(taken);
    auto incoming = IncomingStore::create(dir / "shift.db");
    ASSERT_TRUE(incoming);
    {
      auto into = Connection::open(incoming->file().path(), OpenMode::read_write);
      ASSERT_TRUE(into && taken->copy_into(*into));
    }
    ASSERT_TRUE(swap_in_db_file(dir / "shift.db", incoming->file(), waits));
  }
  EXPECT_EQ(testing::query_int(dir / "shift.db", "SELECT COUNT(*) FROM staff WHERE name = '佐藤'"), 1);
  // The chosen file and its log are left as they were, and no working copy stays behind.
  EXPECT_TRUE(fs::exists(dir / "chosen" / "copy.hrvbk-wal"));
  EXPECT_EQ(names_in(dir / "chosen"), (Names{"copy.hrvbk", "copy.hrvbk-shm", "copy.hrvbk-wal"}));
  EXPECT_EQ(names_in(dir.path()), (Names{"chosen", "live", "shift.db"}));
}

// A restore that goes no further than making its new file (the chosen file then fails its
// check) leaves the open store's log under its name, a second name of it (a backup tool's, say)
// notwithstanding: moved away under the connection, it would take the latest changes with it from
// every later reader, and from the next start after a kill.
TEST(StoreSwap, MakingTheNewFileLeavesTheOpenStoresLogInPlace) {
  TempFolder dir;
  const fs::path store = dir / "shift.db";
  auto live = open_and_migrate(store);
  ASSERT_TRUE(live);
  ASSERT_TRUE(live->exec("PRAGMA wal_autocheckpoint = 0"));
  ASSERT_TRUE(live->execute("INSERT INTO staff (name) VALUES (?1)", "ログの人"));
  fs::create_hard_link(wal_path(store), dir / "second-name");
  ASSERT_TRUE(IncomingStore::create(store));
  EXPECT_EQ(testing::query_int(store, "SELECT COUNT(*) FROM staff WHERE name = 'ログの人'"), 1);
}

// The store's log with a second name (a backup tool's, say) is the store's own: the swap folds it
// into the old store's file from a file of its own, so the file under that other name keeps every
// byte, and nothing is left beside the store but the new one.
TEST(StoreSwap, FoldingALogWithASecondNameLeavesThatNamesBytes) {
  TempFolder dir;
  const fs::path store = dir / "shift.db";
  make_store_with_log(store);
  fs::create_hard_link(wal_path(store), dir / "second-name");
  const std::string log_bytes = testing::read_file(dir / "second-name");
  testing::make_store_file(dir / "chosen.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");

  ASSERT_TRUE(replace_db_file(store, dir / "chosen.hrvbk"));
  EXPECT_TRUE(testing::read_file(dir / "second-name") == log_bytes);
  EXPECT_EQ(names_in(dir.path()), (Names{"chosen.hrvbk", "second-name", "shift.db"}));
  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(staff_names(opened->conn), kNewStore);
}

TEST(StoreSwap, AFullDiskLeavesTheStoreAsItWas) {
  TempFolder dir;
  const fs::path store = dir / "shift.db";
  make_store_with_log(store);
  testing::make_store_file(dir / "big.hrvbk", 14,
                           "INSERT INTO staff (name) SELECT hex(randomblob(2000)) FROM legal_setting;");
  const std::string file_before = testing::read_file(store);
  const std::string log_before = testing::read_file(wal_path(store));

  Result<void> r;
  {
    testing::FileSizeLimit full_disk(16 * 1024);
    r = replace_db_file(store, dir / "big.hrvbk");
  }
  ASSERT_FALSE(r);
  EXPECT_TRUE(testing::read_file(store) == file_before);
  EXPECT_TRUE(testing::read_file(wal_path(store)) == log_before);
  for (const std::string& name : names_in(dir.path())) EXPECT_FALSE(files::is_pending_file_name(name)) << name;
  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(staff_names(opened->conn), kOldStore);
}

// Another program that reads the store keeps its log from being folded in, and so the swap: it is
// waited for only within the command's few seconds of waits, whatever of them the command spent
// already (on the chosen file, say), and never for SQLite's own longer wait. The waits spent before
// and the swap's own take the few seconds together, and only about them. The store stays as it was,
// its log with it.
TEST(StoreSwap, AReaderOfTheStoreIsWaitedForOnlyWithinTheCommandsWaits) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  for (const milliseconds before : {milliseconds(0), milliseconds(2000)}) {
    SCOPED_TRACE("waits spent before: " + std::to_string(before.count()) + " ms");
    TempFolder dir;
    const fs::path store = dir / "shift.db";
    make_store_with_log(store);
    testing::make_store_file(dir / "chosen.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
    auto reader = Connection::open(store, OpenMode::read_only);
    ASSERT_TRUE(reader && reader->exec("BEGIN; SELECT COUNT(*) FROM staff"));
    LockWaits waits;
    // A pause may sleep longer than asked: what the waits took is measured, not assumed.
    const auto warming = steady_clock::now();
    while (steady_clock::now() - warming < before) ASSERT_TRUE(waits.pause());
    const auto spent = steady_clock::now() - warming;
    auto incoming = IncomingStore::create(store);
    ASSERT_TRUE(incoming && incoming->file().write(testing::read_file(dir / "chosen.hrvbk")));
    const auto started = steady_clock::now();
    auto swapped = swap_in_db_file(store, incoming->file(), waits);
    const auto took = steady_clock::now() - started;
    ASSERT_FALSE(swapped);
    EXPECT_TRUE(held_elsewhere(swapped.error())) << swapped.error().message;
    EXPECT_GE(spent + took, kLockWaitInAll);
    EXPECT_LT(spent + took, kLockWaitInAll + milliseconds(1200));
    reader = Connection();
    auto opened = open_store_db(dir.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(staff_names(opened->conn), kOldStore);
  }
}

// Earlier releases moved the store's main file aside as "shift.db.replacing", its log files staying
// under the store's name, wrote the new file under the name, and then removed the log files and
// the set-aside file; an older one wrote its copy as "shift.db.restoring.tmp". Whose a log under
// the name is cannot be told from the files (a live store cut inside a checkpoint looks like a
// copy cut short), so the file under the name keeps its own log and the leftovers are kept under
// dated names. The set-aside store comes back where nothing was written under the name, and where
// the file there is a copy cut short while the set-aside store is whole: the cut copy then goes
// aside first, with the log under the name, so the store comes back without that log's rows.
TEST(StoreSwap, LeftoversOfEarlierSwapsNeverCostTheStoreUnderTheName) {
  enum class UnderTheName { nothing, empty_file, copy_cut_short, live_store };
  const Names kLiveStore{"今の人", "書いた人一", "書いた人二"};
  const Names kOldStoreFileAlone{"前の人"};
  struct Case {
    UnderTheName under_the_name;
    bool aside_cut_short;
    bool comes_back;
    std::optional<Names> expected;  // nothing: not opened, only the files are compared
  };
  const Case cases[] = {{UnderTheName::nothing, false, true, kOldStore},
                        {UnderTheName::empty_file, false, true, kOldStore},
                        {UnderTheName::copy_cut_short, false, true, kOldStoreFileAlone},
                        {UnderTheName::copy_cut_short, true, false, std::nullopt},
                        {UnderTheName::live_store, false, false, kLiveStore}};
  for (std::int64_t profile : {1, 2}) {
    for (const Case& c : cases) {
      const std::string label = std::to_string(profile) + "/" + std::to_string(static_cast<int>(c.under_the_name)) +
                                "/" + std::to_string(c.aside_cut_short);
      TempFolder dir;
      if (profile == 2) {
        auto profile1 = open_and_migrate(dir / "shift.db");
        ASSERT_TRUE(profile1);
        ASSERT_EQ(add_store_profile(dir.path(), "二号店", *profile1), 2);
      }
      const fs::path folder = profile_dir(dir.path(), profile);
      const fs::path store = folder / "shift.db";
      make_store_with_log(store);
      fs::rename(store, folder / "shift.db.replacing");
      if (c.aside_cut_short) cut_short(folder / "shift.db.replacing");
      const std::string aside_bytes = testing::read_file(folder / "shift.db.replacing");
      testing::write_file(folder / "shift.db.restoring.tmp", "an older build's copy");
      switch (c.under_the_name) {
        case UnderTheName::nothing: break;
        case UnderTheName::empty_file: testing::write_file(store, ""); break;
        case UnderTheName::copy_cut_short: make_copy_cut_short(dir.path(), store); break;
        case UnderTheName::live_store:
          // The earlier swap finished, and the program was killed later with two answered
          // writes only in the new store's log.
          fs::remove(wal_path(store));
          fs::remove(shm_path(store));
          {
            auto conn = open_and_migrate(store);
            ASSERT_TRUE(conn && conn->exec("INSERT INTO staff (name) VALUES ('今の人')"));
          }
          ASSERT_TRUE(testing::write_then_die(
              store, "INSERT INTO staff (name) VALUES ('書いた人一'); INSERT INTO staff (name) VALUES ('書いた人二')"));
          break;
      }
      const bool cut_copy_goes_aside = c.comes_back && c.under_the_name == UnderTheName::copy_cut_short;
      const std::string store_bytes = testing::read_file(store);
      const std::string log_bytes = testing::read_file(wal_path(store));

      recover_interrupted_swap(store);
      EXPECT_FALSE(fs::exists(folder / "shift.db.replacing")) << label;
      EXPECT_FALSE(fs::exists(folder / "shift.db.restoring.tmp")) << label;
      auto set_aside_bytes = [&](std::string_view why, const std::string& ending = "") {
        const std::string name = testing::set_aside_name(folder, std::string(why));
        return name.empty() ? "<none>" : testing::read_file(folder / (name + ending));
      };
      EXPECT_EQ(set_aside_bytes("restoring"), "an older build's copy") << label;
      if (c.comes_back) {
        EXPECT_EQ(set_aside_bytes("replacing"), "<none>") << label;
        EXPECT_TRUE(testing::read_file(store) == aside_bytes) << label;
      } else {
        EXPECT_TRUE(set_aside_bytes("replacing") == aside_bytes) << label;
        EXPECT_TRUE(testing::read_file(store) == store_bytes) << label;
        EXPECT_TRUE(testing::read_file(wal_path(store)) == log_bytes) << label;
      }
      if (cut_copy_goes_aside) {
        EXPECT_TRUE(set_aside_bytes(kUnreadableWhy) == store_bytes) << label;
        EXPECT_TRUE(set_aside_bytes(kUnreadableWhy, "-wal") == log_bytes) << label;
      } else {
        EXPECT_EQ(set_aside_bytes(kUnreadableWhy), "<none>") << label;
      }
      if (!c.expected) continue;

      // Start-up opens profile 1 this way, a store switch every other profile.
      Connection opened;
      if (profile == 1) {
        auto o = open_store_db(dir.path());
        ASSERT_TRUE(o) << label;
        EXPECT_EQ(o->status, OpenStatus::ok) << label;
        opened = std::move(o->conn);
      } else {
        auto o = open_store_profile(dir.path(), 2);
        ASSERT_TRUE(o) << label << ": " << o.error().message;
        opened = std::move(o->conn);
      }
      EXPECT_EQ(staff_names(opened), *c.expected) << label;
      auto check = opened.query_value<std::string>("PRAGMA integrity_check");
      EXPECT_EQ(check ? *check : check.error().message, "ok") << label;
    }
  }
}

// Whether the file under the name is whole only a disk that reads it can tell: while the disk
// fails, neither it nor the store an earlier release set aside moves, and the start runs in
// memory; once the disk reads again, the store under the name opens as it was.
TEST(StoreSwap, ADiskThatCannotReadTheFileUnderTheNameMovesNothing) {
  TempFolder dir;
  const fs::path store = dir / "shift.db";
  testing::make_store_file(dir / "shift.db.replacing", kSchemaVersion, "INSERT INTO staff (name) VALUES ('前の人')");
  {
    auto conn = open_and_migrate(store);
    ASSERT_TRUE(conn && conn->exec("INSERT INTO staff (name) VALUES ('今の人')"));
  }
  const std::string aside_bytes = testing::read_file(dir / "shift.db.replacing");
  const std::string store_bytes = testing::read_file(store);
  const Names files = names_in(dir.path());
  {
    testing::FailingSqliteReads failing(store, 4096);
    ASSERT_TRUE(failing.on());
    recover_interrupted_swap(store);
    EXPECT_EQ(names_in(dir.path()), files);
    auto opened = open_store_db(dir.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, OpenStatus::readonly);
  }
  EXPECT_TRUE(testing::read_file(store) == store_bytes);
  EXPECT_TRUE(testing::read_file(dir / "shift.db.replacing") == aside_bytes);

  auto opened = open_store_db(dir.path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, OpenStatus::ok);
  EXPECT_EQ(staff_names(opened->conn), Names{"今の人"});
  const std::string aside = testing::set_aside_name(dir.path(), "replacing");
  ASSERT_FALSE(aside.empty());
  EXPECT_TRUE(testing::read_file(dir / aside) == aside_bytes);
}

// A kill while the cut copy goes aside, between its log files and itself or before the whole
// store comes back, is finished by the next start: the whole store under the name, the cut copy
// with its log files under one dated name.
TEST(StoreSwap, AKillWhileACutCopyGoesAsideIsFinishedByTheNextStart) {
  for (AsideStep kill : kAsideSteps) {
    const std::string label = std::to_string(static_cast<int>(kill));
    TempFolder dir;
    const fs::path store = dir / "shift.db";
    make_store_with_log(store);
    fs::rename(store, dir / "shift.db.replacing");
    make_copy_cut_short(dir.path(), store);
    const std::string store_bytes = testing::read_file(store);
    const std::string log_bytes = testing::read_file(wal_path(store));

    EXPECT_TRUE(testing::killed_in_child([&] {
      testing::die_at(kill);
      recover_interrupted_swap(store);
    })) << label;

    auto opened = open_store_db(dir.path());
    ASSERT_TRUE(opened) << label;
    EXPECT_EQ(opened->status, OpenStatus::ok) << label;
    EXPECT_EQ(staff_names(opened->conn), Names{"前の人"}) << label;
    const std::string aside = testing::set_aside_name(dir.path(), std::string(kUnreadableWhy));
    ASSERT_FALSE(aside.empty()) << label;
    EXPECT_TRUE(testing::read_file(dir / aside) == store_bytes) << label;
    EXPECT_TRUE(testing::read_file(dir / (aside + "-wal")) == log_bytes) << label;
    EXPECT_EQ(names_in(dir.path()), (Names{"chosen.hrvbk", aside, aside + "-shm", aside + "-wal", "shift.db",
                                           "shift.db-shm", "shift.db-wal"}))
        << label;
  }
}

}  // namespace
}  // namespace harvo::db
