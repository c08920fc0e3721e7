// No save command writes inside the data folder, under any spelling of a path there, nor where a
// relative path or a path without a file's name would land. A refused save leaves every file and
// folder there as it was, and the next start finds nothing wrong.

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "commands/save_calls.hpp"
#include "commands/store_commands_fixture.hpp"
#include "error_text.hpp"
#include "commands/save_path.hpp"
#include "db/backups.hpp"
#include "db/profiles.hpp"
#include "db/store_files.hpp"
#include "output/export_file.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::StartedProgram;

constexpr const char* kRefused = R"({"err":"その場所には保存できません。別の場所を選んでください。"})";

std::string sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  return out;
}

// Every file, folder and link below a folder: its kind, size, a digest of its bytes (a link's: of
// where it points) and its time of last change (a folder's changes when an entry comes or goes).
using Entry = std::tuple<fs::file_type, std::size_t, std::string, fs::file_time_type>;
using Snapshot = std::map<fs::path, Entry>;

Snapshot snapshot(const fs::path& root) {
  Snapshot out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_type type = entry.symlink_status().type();
    std::string bytes;
    fs::file_time_type changed;
    if (type == fs::file_type::symlink) {
      bytes = fs::read_symlink(entry.path()).string();
    } else {
      if (type == fs::file_type::regular) bytes = testing::read_file(entry.path());
      changed = fs::last_write_time(entry.path());
    }
    out[entry.path()] = {type, bytes.size(), sha256(bytes), changed};
  }
  return out;
}

// Company mode on profile 1 with a saved month and a store set aside at an earlier start; profile
// 2 beside it, its store held open with work still in its log, as a second window would hold it.
class SavePaths : public testing::SavingProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SavingProgram::SetUp());
    testing::write_file(set_aside, "an unreadable store's only copy");

    auto second = db::add_store_profile(p.dir(), "二号店", p.conn());
    ASSERT_TRUE(second) << second.error().message;
    ASSERT_EQ(*second, 2);
    auto open = db::Connection::open(p.dir() / "stores" / "2" / "shift.db");
    ASSERT_TRUE(open);
    other_store = std::move(*open);
    ASSERT_TRUE(other_store.exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO staff (name) VALUES ('二号店の人');"));
    ASSERT_TRUE(fs::exists(p.dir() / "stores" / "2" / "shift.db-wal"));
  }

  db::Connection other_store;
  const fs::path set_aside = p.dir() / "shift-よめませんでした-2026-03-01_0930.db";
};

TEST_F(SavePaths, NothingIsSavedInsideTheDataFolderOrWithoutAFileName) {
  const fs::path data = p.dir();
  fs::create_directory_symlink(data / "stores", user / "linked");
  fs::create_directory(user / "folder.csv");
  const fs::path daily_copy = fs::directory_iterator(data / "backup")->path();
  // The attendance export takes only names ending in .csv: a link of that name reaches the file.
  int links = 0;
  auto csv_link = [&](const fs::path& target) {
    const fs::path link = user / ("link" + std::to_string(++links) + ".csv");
    fs::create_symlink(target, link);
    return link.string();
  };
  auto in_folder = [](const fs::path& folder) { return (folder / "").string(); };
  // The system reads a name only up to a NUL byte.
  const std::string cut_short = (data / "stores.sqlite").string() + std::string("\0", 1) + ".csv";
  struct Case {
    std::string path;
    std::string csv_path;  // empty: no .csv name reaches it
  } cases[] = {
      // The data's own files, under any spelling.
      {(data / "stores" / "2" / "shift.db").string(), csv_link(data / "stores" / "2" / "shift.db")},
      {(data / "stores" / "2" / "shift.db-wal").string(), csv_link(data / "stores" / "2" / "shift.db-wal")},
      {(data / "stores" / "2" / "shift.db-shm").string(), csv_link(data / "stores" / "2" / "shift.db-shm")},
      {(data / "stores.sqlite").string(), csv_link(data / "stores.sqlite")},
      {(data / "stores.sqlite-journal").string(), ""},  // not there
      {(data / "stores.sqlite-wal").string(), ""},
      {cut_short, cut_short},
      {(data / "shift.db").string(), csv_link(data / "shift.db")},
      {(user / "linked" / "2" / "shift.db").string(), ""},
      {(user / "linked" / ".." / "stores.sqlite").string(), ""},
      {(user.path() / ".." / data.filename() / "stores" / "2" / "shift.db-wal").string(), ""},
      {"relative.pdf", "relative.csv"},
      // A folder in the place of a log file would keep its store from opening.
      {in_folder(data / "shift.db-journal"), ""},
      {in_folder(data / "stores.sqlite-wal"), ""},
      {in_folder(data / "stores" / "2" / "shift.db-wal"), ""},
      // Everything else there: the automatic copies, a set-aside store, names nothing uses yet.
      {daily_copy.string(), csv_link(daily_copy)},
      {set_aside.string(), csv_link(set_aside)},
      {(data / "backup" / "控え.hrvbk").string(), (data / "backup" / "控え.csv").string()},
      {(data / "月.pdf").string(), (data / "月.csv").string()},
      {(data / "stores" / "2" / "backup" / "x.pdf").string(), (data / "stores" / "2" / "x.csv").string()},
      {(data / "stores" / "7" / "x.pdf").string(), (data / "stores" / "7" / "x.csv").string()},
      {data.string(), ""},
      {in_folder(data / "stores" / "2"), ""},
      // No file's name, outside the data folder too.
      {in_folder(user.path()), ""},
      {in_folder(user / "new"), ""},
      {(user / "folder.csv").string(), (user / "folder.csv").string()},
      {(user / "linked").string(), ""},
      {(user / ".").string(), ""},
      {(user / "..").string(), ""},
  };
  const Snapshot before = snapshot(data);
  const Snapshot user_before = snapshot(user.path());
  for (const Case& c : cases) {
    for (const auto& [name, args] : saves_to(c.path, c.csv_path)) EXPECT_EQ(p.call(name, args), kRefused) << name << " " << args;
  }
  EXPECT_EQ(snapshot(data), before);
  EXPECT_EQ(snapshot(user.path()), user_before);
  EXPECT_FALSE(fs::exists("relative.pdf"));
  EXPECT_FALSE(fs::exists("relative.csv"));
  EXPECT_EQ(*other_store.query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = '二号店の人'"), 1);

  // The next start opens every store as it was.
  p.restart();
  EXPECT_EQ(p.call("startup_trouble"), R"({"ok":null})");
  EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = '山田'"), 1);
  EXPECT_EQ(p.call("list_store_profiles").substr(0, 6), R"({"ok":)");
  auto second = db::open_store_profile(data, 2);  // as a switch to it opens it
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(*second->conn.query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = '二号店の人'"), 1);

  // The same calls save to a place of the user's own.
  for (const auto& [name, args] : saves_to((user / "saved").string(), (user / "saved.csv").string())) {
    EXPECT_EQ(p.call(name, args).substr(0, 6), R"({"ok":)") << name;
  }
}

// A user whose disk filled moved the data folder's "backup" and "stores" to another disk and left
// links in their place. Nothing is saved into them under either spelling, so no export turns an
// automatic copy into a PDF and no copy of a far-off date outlives every pruning; nor does any
// save replace a FIFO or a device with a file.
TEST_F(SavePaths, NothingIsSavedIntoFoldersMovedElsewhereNorOverWhatIsNoFile) {
  const fs::path data = p.dir();
  testing::TempFolder disk;
  for (const char* folder : {"backup", "stores"}) {
    fs::rename(data / folder, disk / folder);
    fs::create_directory_symlink(disk / folder, data / folder);
  }
  const std::string daily = fs::directory_iterator(data / "backup")->path().filename().string();
  ASSERT_EQ(::mkfifo((user / "pipe.csv").c_str(), 0600), 0);
  // What /dev/stdout leads to when the program's output goes into a pipe: a link to no path.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string pipe_link = "/proc/self/fd/" + std::to_string(pipe_ends[1]);
  struct Case {
    std::string path;
    std::string csv_path;
  } cases[] = {
      {(data / "backup" / daily).string(), (data / "backup" / "auto.csv").string()},
      {(data / "backup" / "auto-2099-01-01_0000.hrvbk").string(), ""},
      {(disk / "backup" / "auto-2099-01-01_0000.hrvbk").string(), (disk / "backup" / "x.csv").string()},
      {(disk / "stores" / "x.pdf").string(), (disk / "stores" / "x.csv").string()},
      {(disk / "stores" / "2" / "x.pdf").string(), (disk / "stores" / "2" / "x.csv").string()},
      {(user / "pipe.csv").string(), (user / "pipe.csv").string()},
      {"/dev/null", ""},  // a device the user can name: never replaced, whoever runs the program
      {pipe_link, ""},
  };
  const Snapshot before = snapshot(disk.path());
  const Snapshot user_before = snapshot(user.path());
  for (const Case& c : cases) {
    for (const auto& [name, args] : saves_to(c.path, c.csv_path)) EXPECT_EQ(p.call(name, args), kRefused) << name << " " << args;
  }
  EXPECT_EQ(snapshot(disk.path()), before);
  EXPECT_EQ(snapshot(user.path()), user_before);
  EXPECT_TRUE(fs::is_fifo(user / "pipe.csv"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// Every save sits beside the user's own files without touching one, whatever they are called, and
// takes any name that the system takes: 255 bytes, here 83 kanji and the extension.
TEST_F(SavePaths, SavesTakeTheLongestNamesAndLeaveTheUsersFiles) {
  std::string kanji;
  for (int i = 0; i < 83; ++i) kanji += "控";
  ASSERT_EQ((kanji + ".hrvbk").size(), 255u);
  const std::vector<std::string> own = {"店.hrvbk.tmp", ".店.hrvbk.tmp", "店.hrvbk.tmp-journal"};
  for (const std::string& name : own) testing::write_file(user / name, "the user's own");
  for (const std::string& stem : {kanji, std::string("店")}) {
    const fs::path saved = user / (stem + ".hrvbk");
    const fs::path csv = user / (stem + ".csv");
    for (const auto& [name, args] : saves_to(saved.string(), csv.string())) {
      EXPECT_EQ(p.call(name, args).substr(0, 6), R"({"ok":)") << name;
      EXPECT_GT(fs::file_size(name == std::string("company_jinjer_csv") ? csv : saved), 0u) << name;
    }
  }
  for (const std::string& name : own) EXPECT_EQ(testing::read_file(user / name), "the user's own") << name;
  // The template, the user's own files and the two saves of each name: nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(user.path()), {}), static_cast<long>(1 + own.size() + 4));
}

// The place is opened once, when it is checked: a link on the way that is then re-pointed into
// the data folder does not take the copy or the export there.
TEST_F(SavePaths, ALinkRePointedAfterTheCheckDoesNotRedirectTheSave) {
  const fs::path data = p.dir();
  fs::create_directory(user / "usb");
  fs::create_directory_symlink(user / "usb", user / "out");
  startup::Db& db = *p.started().db;
  auto copy = check_save_path(db, (user / "out" / "控え.hrvbk").string(), io_error_text);
  auto picture = check_save_path(db, (user / "out" / "shift.png").string(), io_error_text);
  ASSERT_TRUE(copy && picture);

  fs::remove(user / "out");
  fs::create_directory_symlink(data / "backup", user / "out");
  const Snapshot before = snapshot(data);
  ASSERT_TRUE(db::make_backup_file(db.conn, *copy));
  ASSERT_TRUE(output::write_export_file(*picture, "png bytes"));
  EXPECT_EQ(snapshot(data), before);
  EXPECT_EQ(testing::read_file(user / "usb" / "shift.png"), "png bytes");
  EXPECT_EQ(testing::query_int(user / "usb" / "控え.hrvbk", "SELECT COUNT(*) FROM staff WHERE name = '山田'"), 1);
}

}  // namespace
}  // namespace harvo::commands
