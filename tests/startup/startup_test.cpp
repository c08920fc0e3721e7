#include "startup/startup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/backups.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "files/dropping_share.hpp"
#include "files/mode_blind_disk.hpp"
#include "files/read_only_mount.hpp"
#include "files/scratch_folder.hpp"
#include "files/small_disk.hpp"

namespace harvo::startup {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::query_int;
using testing::query_text;
using testing::TempFolder;

std::string today_copy() { return "auto-" + db::daily_label(db::backup_stamp_now()) + ".hrvbk"; }

Started start(const fs::path& dir) {
  auto s = run_startup(dir);
  EXPECT_TRUE(s) << (s ? "" : s.error());
  return s ? std::move(*s) : Started{};
}

std::string registry_names(const fs::path& dir) {
  return query_text(dir / "stores.sqlite", "SELECT group_concat(id || '=' || name, ',') FROM profiles") + " selected " +
         std::to_string(query_int(dir / "stores.sqlite", "SELECT profile_id FROM selection"));
}

TEST(Startup, FreshFolderGetsItsDatabaseRegistryAndOneCopyADay) {
  TempFolder root;
  fs::path dir = root / "data" / "app";
  {
    Started s = start(dir);
    ASSERT_TRUE(s.db);
    EXPECT_FALSE(s.trouble.trouble);
    EXPECT_EQ(s.data_dir.path, dir);
    EXPECT_EQ(s.db->data_dir, dir);
    EXPECT_EQ(db::store_db_folder(s.db->conn, "/"), dir);
  }
  EXPECT_EQ(query_int(dir / "shift.db", "SELECT MAX(version) FROM schema_version"), 14);
  EXPECT_EQ(query_int(dir / "shift.db", "SELECT COUNT(*) FROM legal_setting"), 29);
  EXPECT_EQ(registry_names(dir), "1= selected 1");  // follows the (still empty) shop name
  ASSERT_EQ(names_in(dir / "backup"), std::vector<std::string>{today_copy()});
  auto first = fs::last_write_time(dir / "backup" / today_copy());

  // The same day again: no second copy, no change to the first. The name follows the shop.
  {
    auto c = db::open_and_migrate(dir / "shift.db");
    ASSERT_TRUE(c && c->exec("UPDATE store SET name = '駅前店'"));
  }
  Started again = start(dir);
  EXPECT_FALSE(again.trouble.trouble);
  EXPECT_EQ(names_in(dir / "backup"), std::vector<std::string>{today_copy()});
  EXPECT_EQ(fs::last_write_time(dir / "backup" / today_copy()), first);
  EXPECT_EQ(registry_names(dir), "1=駅前店 selected 1");
}

// A data folder given relative to the working folder, or reached through a link, still names
// profile 1's folder: SQLite reports the open database's file with its full, resolved path, and the
// commands that ask whether profile 1 is open compare the two.
TEST(Startup, RelativeOrLinkedDataFolderIsProfileOnesFolder) {
  TempFolder root;
  fs::create_directory(root / "real");
  fs::create_directory_symlink(root / "real", root / "link");
  for (const fs::path& given : {fs::path("data"), root / "link" / "app"}) {
    const fs::path before = fs::current_path();
    fs::current_path(root.path());
    auto s = run_startup(given);
    fs::current_path(before);
    ASSERT_TRUE(s) << given << ": " << s.error();
    EXPECT_TRUE(db::same_folder(db::store_db_folder(s->db->conn, "/"), s->db->data_dir)) << s->db->data_dir;
    EXPECT_TRUE(db::same_folder(s->data_dir.path, s->db->data_dir)) << given;
  }
  EXPECT_EQ(names_in(root / "data" / "backup"), std::vector<std::string>{today_copy()});
  EXPECT_EQ(names_in(root / "real" / "app" / "backup"), std::vector<std::string>{today_copy()});
}

// A data folder that cannot be made stops the start with why, in the user's words, with the place
// and what to do. One whose place is not there now says so, and what lies on the way to it is left
// as it was: it comes back with its place. The user may not make it where its parent is another's
// or read-only for the user (started as another user: root is never refused), nor on a read-only
// or full disk, nor where a file stands on its way.
TEST(Startup, FolderThatCannotBeMadeStopsTheStart) {
  const std::string not_there =
      "データを置いているフォルダーの場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
      "その場所をつないでから、このソフトをもう一度開いてください。";
  const auto not_made = [](const fs::path& data) { return "データを置くフォルダー（" + data.string() + "）を作れません。"; };
  const auto no_right = [&](const fs::path& data) {
    return not_made(data) +
           "その場所には書き込めません。書き込めるようにしてから（わからないときは、パソコンの管理者にご相談ください）、"
           "このソフトをもう一度開いてください。";
  };
  const auto file_on_the_way = [&](const fs::path& data, const fs::path& file) {
    return not_made(data) + "途中の「" + file.string() +
           "」が、フォルダーではなくファイルです。そのファイルの名前を変えるか別の場所に移してから、"
           "このソフトをもう一度開いてください。";
  };
  struct Made {
    fs::path data;
    std::string says;
    std::any held = {};              // what must live as long as the case (a mount)
    bool another_user = false;       // started as another user than the folders'
  };
  struct Case {
    const char* what;
    // Makes the case under the root; nothing when this system cannot (no right to mount, or to act
    // as another user).
    std::function<std::optional<Made>(const fs::path& root)> make;
  };
  // The root open to the other user, and `parent` made as `owner` with `mode`.
  const auto parent_of_another_user = [](const fs::path& root, const fs::path& parent, uid_t owner,
                                         mode_t mode) -> bool {
    if (!testing::may_act_as_another_user()) return false;
    fs::create_directories(parent);
    return ::chmod(root.c_str(), 0755) == 0 && ::chown(parent.c_str(), owner, owner) == 0 &&
           ::chmod(parent.c_str(), mode) == 0;
  };
  const Case cases[] = {
      {"a file where a folder should be",
       [&](const fs::path& root) -> std::optional<Made> {
         testing::write_file(root / "file", "a file where a folder should be");
         return Made{root / "file" / "app", file_on_the_way(root / "file" / "app", root / "file")};
       }},
      {"a file at the data folder's own name",
       [&](const fs::path& root) -> std::optional<Made> {
         testing::write_file(root / "app", "a file where the data folder should be");
         return Made{root / "app", file_on_the_way(root / "app", root / "app")};
       }},
      {"a parent of the administrator's",
       [&](const fs::path& root) -> std::optional<Made> {
         if (!parent_of_another_user(root, root / "share", 0, 0755)) return std::nullopt;
         return Made{root / "share" / "app", no_right(root / "share" / "app"), {}, true};
       }},
      {"a parent of the user's, read-only for the user",
       [&](const fs::path& root) -> std::optional<Made> {
         if (!parent_of_another_user(root, root / "share", testing::kAnotherUser, 0555)) return std::nullopt;
         return Made{root / "share" / "app", no_right(root / "share" / "app"), {}, true};
       }},
      {"a read-only disk",
       [&](const fs::path& root) -> std::optional<Made> {
         fs::create_directories(root / "disc");
         auto disc = std::make_shared<testing::ReadOnlyMount>(root / "disc");
         if (!disc->read_only()) return std::nullopt;
         return Made{root / "disc" / "app", no_right(root / "disc" / "app"), disc};
       }},
      {"a full disk",
       [&](const fs::path& root) -> std::optional<Made> {
         fs::create_directories(root / "disk");
         // A disk that takes no entry but its own folder.
         auto disk = std::make_shared<testing::SmallDisk>(root / "disk", 1 << 20, 1);
         if (!disk->mounted()) return std::nullopt;
         return Made{root / "disk" / "app",
                     not_made(root / "disk" / "app") +
                         "ディスクの空き容量が足りません。いらないファイルを消してから、このソフトをもう一度開いてください。",
                     disk};
       }},
      {"a link to a disk that is not connected",
       [&](const fs::path& root) -> std::optional<Made> {
         fs::create_symlink(root / "disk" / "app", root / "app");
         return Made{root / "app", not_there};
       }},
      {"a link on the way to a disk that is not connected",
       [&](const fs::path& root) -> std::optional<Made> {
         fs::create_symlink(root / "disk", root / "share");
         return Made{root / "share" / "app", not_there};
       }},
      {"a folder on a network share whose connection dropped",
       [&](const fs::path& root) -> std::optional<Made> {
         auto share = std::make_shared<std::optional<testing::DroppingShare>>();
         auto folder = testing::folder_on_a_dropped_share(root, "app", *share);
         if (!folder) return std::nullopt;
         return Made{*folder, not_there, share};
       }},
  };
  std::string not_made_here;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const std::optional<Made> made = c.make(root.path());
    if (!made) {
      not_made_here += std::string(" ") + c.what;
      continue;
    }
    const std::vector<std::string> before = names_in(root.path());
    const auto start_and_tell = [&]() -> std::string {
      auto s = run_startup(made->data);
      return s ? "started" : s.error();
    };
    const std::string said = made->another_user
                                 ? testing::text_as_another_user(start_and_tell).value_or("not started as another user")
                                 : start_and_tell();
    EXPECT_EQ(said, made->says);
    EXPECT_EQ(names_in(root.path()), before);
  }
  if (!not_made_here.empty()) GTEST_SKIP() << "no right to mount, or to act as another user, for:" << not_made_here;
}

// Each trouble state: its text, its connection, and what it leaves on disk.
TEST(Startup, TroubleStatesKeepTheRegistryNameAndTakeNoCopy) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    const char* trouble;
    bool on_file;
  };
  std::vector<Case> cases = {
      {"not a database", [](const fs::path& d) { testing::write_file(d / "shift.db", "not a database"); }, "broken",
       true},
      {"newer release", [](const fs::path& d) { testing::make_store_file(d / "shift.db", 15, "UPDATE store SET name='新'"); },
       "too_new", false},
      // Names that can never be a store: set aside, like a file that is no database.
      {"a link to itself", [](const fs::path& d) { fs::create_symlink("shift.db", d / "shift.db"); }, "broken", true},
      {"a FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "shift.db").c_str(), 0644), 0); }, "broken", true},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    // Profile 3 selected, profile 1 known as 本店.
    {
      auto p1 = db::open_and_migrate(dir / "shift.db");
      ASSERT_TRUE(p1);
      ASSERT_TRUE(db::add_store_profile(dir.path(), "二", *p1));
      ASSERT_TRUE(db::add_store_profile(dir.path(), "三", *p1));
    }
    ASSERT_TRUE(db::select_profile(dir.path(), 3));
    ASSERT_TRUE(db::rename_current_profile(dir.path(), "三号店"));
    ASSERT_TRUE(db::select_profile(dir.path(), 1));
    ASSERT_TRUE(db::rename_current_profile(dir.path(), "本店"));
    ASSERT_TRUE(db::select_profile(dir.path(), 3));
    fs::remove(dir / "shift.db");
    fs::remove(dir / "shift.db-wal");
    fs::remove(dir / "shift.db-shm");
    c.prepare(dir.path());

    Started s = start(dir.path());
    EXPECT_EQ(s.trouble.trouble, c.trouble) << c.what;
    EXPECT_EQ(s.db->conn.filename().has_value(), c.on_file) << c.what;
    EXPECT_EQ(db::store_db_folder(s.db->conn, dir.path()), dir.path()) << c.what;
    EXPECT_EQ(*s.db->conn.query_value<std::int64_t>("SELECT COUNT(*) FROM role"), 4) << c.what;
    EXPECT_EQ(registry_names(dir.path()), "1=本店,2=二,3=三号店 selected 1") << c.what;
    EXPECT_FALSE(fs::exists(dir / "backup")) << c.what;
    EXPECT_FALSE(fs::exists(dir / "stores" / "3" / "backup")) << c.what;
  }
}

TEST(Startup, UnwritableFolderRunsInMemory) {
  TempFolder root;
  fs::create_directory(root / "data");
  testing::Unwritable lock(root / "data");
  if (!lock.ok()) GTEST_SKIP() << "the file system has no immutable flag";
  Started s = start(root / "data");
  EXPECT_EQ(s.trouble.trouble, "readonly");
  EXPECT_FALSE(s.db->conn.filename());
  EXPECT_EQ(*s.db->conn.query_value<std::int64_t>("SELECT COUNT(*) FROM shift_pattern"), 3);
  EXPECT_TRUE(names_in(root / "data").empty());
}

using Names = std::vector<std::string>;
const Names kThreePeople{"佐藤", "鈴木", "高橋"};

Names staff_names(db::Connection& c) {
  auto names = c.query_list("SELECT name FROM staff ORDER BY id", [](const db::Statement& s) { return s.text(0); });
  return names ? *names : Names{"<" + names.error().message + ">"};
}

void save_three_people(db::Connection& c) {
  ASSERT_TRUE(c.exec("INSERT INTO staff (name) VALUES ('佐藤'), ('鈴木'), ('高橋')"));
}

// Three people saved, the program stopped, the disk then filled: the next start leaves the store
// where it is and shows it as it lies, in memory, and once there is room again the start after
// opens it as it was.
TEST(Startup, AFullDiskLeavesTheStoreAsItWas) {
  TempFolder root;
  const fs::path dir = root / "data";
  fs::create_directory(dir);
  testing::SmallDisk disk(dir, 4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  {
    Started first = start(dir);
    ASSERT_FALSE(first.trouble.trouble);
    save_three_people(first.db->conn);
  }
  testing::fill_disk(dir / "ballast");
  const std::string bytes = testing::read_file(dir / "shift.db");
  {
    Started full = start(dir);
    EXPECT_EQ(full.trouble.trouble, "readonly");
    EXPECT_EQ(full.trouble.cause, "full");
    EXPECT_FALSE(full.db->conn.filename());
    EXPECT_EQ(staff_names(full.db->conn), kThreePeople);
    EXPECT_TRUE(full.db->conn.write_refusal());
  }
  EXPECT_TRUE(testing::read_file(dir / "shift.db") == bytes);
  EXPECT_EQ(testing::set_aside_name(dir, "よめませんでした"), "");

  fs::remove(dir / "ballast");
  Started again = start(dir);
  EXPECT_FALSE(again.trouble.trouble);
  EXPECT_EQ(db::store_db_folder(again.db->conn, "/"), dir);
  EXPECT_EQ(staff_names(again.db->conn), kThreePeople);
}

// The same for a selected store on a disk of its own, full or made read-only: it is shown as it
// lies, every save refused, its file as it was, and once the disk takes writes it opens as it was.
TEST(Startup, ASelectedStoreOnAFullOrReadOnlyDiskIsShownAsItLies) {
  struct Case {
    const char* what;
    // The disk's trouble, held while it lasts.
    std::function<std::any(const fs::path&)> trouble;
    const char* cause;
  };
  const Case cases[] = {
      {"a full disk",
       [](const fs::path& three) -> std::any {
         testing::fill_disk(three / "ballast");
         return std::shared_ptr<void>(nullptr, [three](void*) { fs::remove(three / "ballast"); });
       },
       "full"},
      {"a read-only disk",
       [](const fs::path& three) -> std::any { return std::make_shared<testing::ReadOnlyMount>(three); },
       "not_writable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    {
      auto p1 = db::open_and_migrate(dir / "shift.db");
      ASSERT_TRUE(p1 && db::add_store_profile(dir.path(), "二", *p1) && db::add_store_profile(dir.path(), "三", *p1));
    }
    const fs::path three = dir / "stores" / "3";
    fs::rename(three, dir / "three");
    fs::create_directory(three);
    testing::SmallDisk disk(three, 4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
    fs::copy(dir / "three", three, fs::copy_options::recursive);
    ASSERT_TRUE(db::select_profile(dir.path(), 3));
    {
      Started first = start(dir.path());
      ASSERT_FALSE(first.trouble.trouble);
      ASSERT_EQ(db::store_db_folder(first.db->conn, "/"), three);
      save_three_people(first.db->conn);
    }
    const std::string bytes = testing::read_file(three / "shift.db");
    {
      const std::any trouble = c.trouble(three);
      Started troubled = start(dir.path());
      EXPECT_EQ(troubled.trouble.trouble, "readonly");
      EXPECT_EQ(troubled.trouble.cause, c.cause);
      EXPECT_EQ(troubled.db->stand_in_folder, three);
      EXPECT_EQ(staff_names(troubled.db->conn), kThreePeople);
      EXPECT_TRUE(troubled.db->conn.write_refusal());
    }
    EXPECT_TRUE(testing::read_file(three / "shift.db") == bytes);
    EXPECT_EQ(testing::set_aside_name(three, "よめませんでした"), "");

    Started again = start(dir.path());
    EXPECT_FALSE(again.trouble.trouble);
    EXPECT_EQ(db::store_db_folder(again.db->conn, "/"), three);
    EXPECT_EQ(staff_names(again.db->conn), kThreePeople);
  }
}

// The names in `folder` that a scratch folder takes.
Names scratch_names_in(const fs::path& folder) {
  Names names = names_in(folder);
  std::erase_if(names, [](const std::string& name) { return !files::is_scratch_folder_name(name); });
  return names;
}

// A data folder on a share that shows every entry as another user's (here nobody's), whoever made
// it: the first start makes the store and its copy of the day, what is saved is kept, and the next
// start opens it with nothing to tell. No start leaves a folder of its own there.
TEST(Startup, ADataFolderOnAShareThatShowsEveryEntryAsAnothersServes) {
  TempFolder root;
  fs::create_directory(root / "backing");
  fs::create_directory(root / "share");
  testing::ModeBlindDisk share(root / "backing", root / "share", "0666", testing::kShownAsAnotherUsers);
  if (!share.mounted()) GTEST_SKIP() << "no bindfs, or no right to mount it";
  const fs::path dir = root / "share" / "data";
  {
    Started first = start(dir);
    EXPECT_FALSE(first.trouble.trouble);
    EXPECT_EQ(db::store_db_folder(first.db->conn, "/"), dir);
    save_three_people(first.db->conn);
  }
  EXPECT_EQ(names_in(dir / "backup"), Names{today_copy()});
  {
    Started again = start(dir);
    EXPECT_FALSE(again.trouble.trouble);
    EXPECT_EQ(db::store_db_folder(again.db->conn, "/"), dir);
    EXPECT_EQ(staff_names(again.db->conn), kThreePeople);
  }
  EXPECT_EQ(scratch_names_in(dir), Names{});
  EXPECT_EQ(scratch_names_in(dir / "backup"), Names{});
}

TEST(Startup, SelectedProfileIsOpenedAndCopiedOrFallsBackToTheFirst) {
  TempFolder dir;
  {
    auto p1 = db::open_and_migrate(dir / "shift.db");
    ASSERT_TRUE(p1 && p1->exec("UPDATE store SET name = '本店'"));
    ASSERT_TRUE(db::add_store_profile(dir.path(), "二", *p1));
    ASSERT_TRUE(db::add_store_profile(dir.path(), "三", *p1));
  }
  ASSERT_TRUE(db::select_profile(dir.path(), 3));
  {
    auto p3 = db::open_store_profile(dir.path(), 3);
    ASSERT_TRUE(p3 && p3->conn.exec("UPDATE store SET name = '三号店'"));
  }
  {
    Started s = start(dir.path());
    EXPECT_FALSE(s.trouble.trouble);
    EXPECT_EQ(db::store_db_folder(s.db->conn, dir.path()), dir / "stores" / "3");
    EXPECT_EQ(registry_names(dir.path()), "1=最初の店舗,2=二,3=三号店 selected 3");
    EXPECT_EQ(names_in(dir / "backup"), std::vector<std::string>{today_copy()});
    EXPECT_EQ(names_in(dir / "stores" / "3" / "backup"), std::vector<std::string>{today_copy()});
    EXPECT_EQ(query_text(dir / "stores" / "3" / "backup" / today_copy(), "SELECT name FROM store"), "三号店");
  }
  // Its file gone: the first store is opened and selected again.
  fs::remove_all(dir / "stores" / "3");
  Started s = start(dir.path());
  EXPECT_EQ(s.trouble.trouble, "store_unavailable");
  EXPECT_EQ(db::store_db_folder(s.db->conn, dir.path()), dir.path());
  EXPECT_EQ(*s.db->conn.query_value<std::string>("SELECT name FROM store"), "本店");
  EXPECT_EQ(registry_names(dir.path()), "1=本店,2=二,3=三号店 selected 1");
  EXPECT_FALSE(fs::exists(dir / "stores" / "3"));
}

// A copy killed part-way (the one before a restore, say, or enabling company mode's copy of
// every store) leaves its new file and SQLite's journal beside it in the store's "backup" folder,
// a swap its new file beside the store, with the chosen file's log and its index while that log
// is folded in. The next start removes them from the folders of every
// store, open or not, whatever state the store is in, and nothing else there: SQLite puts one
// ending on a database's name, so a name with two, in either order, was never one of its files.
TEST(Startup, UnfinishedCopiesOfAnEarlierRunAreRemoved) {
  const std::vector<std::string> unfinished = {"auto-2026-01-05_1432-before-restore.hrvbk.tmp",
                                               "auto-2026-01-05_1432-before-restore.hrvbk.tmp-journal",
                                               "auto-2026-01-05_0000.hrvbk.tmp", ".harvo-writing-a1B2c3D4e5",
                                               ".harvo-writing-a1B2c3D4e5-journal", ".harvo-writing-a1B2c3D4e5-wal",
                                               ".harvo-writing-a1B2c3D4e5-shm"};
  const std::vector<std::string> kept = {"auto-2026-01-04_0000.hrvbk", "auto-x.hrvbk-journal", "manual.hrvbk.tmp",
                                         "notes.tmp", ".harvo-writing-", ".harvo-writing-a1B2c3D4e5.pdf",
                                         ".harvo-writing-a1B2c3D4e5-wal-shm", ".harvo-writing-a1B2c3D4e5-shm-wal",
                                         "auto-2026-01-05_0000.hrvbk.tmp-journal-wal"};
  for (bool too_new : {false, true}) {
    TempFolder dir;
    {
      auto p1 = db::open_and_migrate(dir / "shift.db");
      ASSERT_TRUE(p1 && db::add_store_profile(dir.path(), "二", *p1) && db::add_store_profile(dir.path(), "三", *p1));
    }
    ASSERT_TRUE(db::select_profile(dir.path(), 2));
    if (too_new) {
      for (const char* f : {"shift.db", "shift.db-wal", "shift.db-shm"}) fs::remove(dir / f);
      testing::make_store_file(dir / "shift.db", 15);
    }
    const std::vector<fs::path> folders = {dir.path(), dir / "stores" / "2", dir / "stores" / "3"};
    for (const fs::path& folder : folders) {
      fs::create_directories(folder / "backup");
      for (const auto& name : unfinished) testing::write_file(folder / "backup" / name, "cut short");
      for (const auto& name : kept) testing::write_file(folder / "backup" / name, "kept");
      // A store swap's new file, cut short beside the store, with the log being folded into it.
      for (const char* name : {".harvo-writing-Zz9Zz9Zz9Z", ".harvo-writing-Zz9Zz9Zz9Z-wal"}) {
        testing::write_file(folder / name, "cut short");
      }
      // A copy's scratch folder, with the copy and the engine's journal in it, in the store's
      // folder and its backups; a file and a link of such a name are someone else's.
      for (const fs::path& in : {folder, folder / "backup"}) {
        fs::create_directory(in / ".harvo-scratch-a1B2c3");
        fs::permissions(in / ".harvo-scratch-a1B2c3", fs::perms::owner_all);  // as the copy made it
        testing::write_file(in / ".harvo-scratch-a1B2c3" / "copy.db", "cut short");
        testing::write_file(in / ".harvo-scratch-a1B2c3" / "copy.db-journal", "cut short");
        testing::write_file(in / ".harvo-scratch-F1l2E3", "kept");
        fs::create_directory_symlink(dir / "stores", in / ".harvo-scratch-L1n2K3");
      }
    }

    Started s = start(dir.path());
    EXPECT_EQ(s.trouble.trouble, too_new ? std::optional<std::string>("too_new") : std::nullopt);
    for (const fs::path& folder : folders) {
      // A fallback takes no daily copy and opens profile 1 alone, whatever is selected; the
      // store that is not selected is not opened.
      std::vector<std::string> expected = kept;
      expected.insert(expected.end(), {".harvo-scratch-F1l2E3", ".harvo-scratch-L1n2K3"});
      if (!too_new && folder != folders[2]) expected.push_back(today_copy());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names_in(folder / "backup"), expected) << too_new << " " << folder;
      EXPECT_FALSE(fs::exists(folder / ".harvo-writing-Zz9Zz9Zz9Z")) << too_new << " " << folder;
      EXPECT_FALSE(fs::exists(folder / ".harvo-writing-Zz9Zz9Zz9Z-wal")) << too_new << " " << folder;
      EXPECT_FALSE(fs::exists(folder / ".harvo-scratch-a1B2c3")) << too_new << " " << folder;
      EXPECT_EQ(testing::read_file(folder / ".harvo-scratch-F1l2E3"), "kept");
      EXPECT_TRUE(fs::is_symlink(folder / ".harvo-scratch-L1n2K3"));
      EXPECT_TRUE(fs::exists(dir / "stores" / "2"));
    }
  }
}

TEST(Startup, CompanyModeKeepsTheFirstStoreWhateverIsSelected) {
  TempFolder dir;
  {
    auto p1 = db::open_and_migrate(dir / "shift.db");
    ASSERT_TRUE(p1 && p1->exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}');"
                               "UPDATE store SET name = '本部'"));
    ASSERT_TRUE(db::add_store_profile(dir.path(), "二", *p1));
  }
  ASSERT_TRUE(db::select_profile(dir.path(), 2));
  Started s = start(dir.path());
  EXPECT_FALSE(s.trouble.trouble);
  EXPECT_EQ(db::store_db_folder(s.db->conn, dir.path()), dir.path());
  EXPECT_EQ(query_int(dir / "stores.sqlite", "SELECT profile_id FROM selection"), 2);
  EXPECT_FALSE(fs::exists(dir / "stores" / "2" / "backup"));
  EXPECT_EQ(registry_names(dir.path()), "1=最初の店舗,2=二 selected 2");
}

}  // namespace
}  // namespace harvo::startup
