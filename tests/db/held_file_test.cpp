// Whether a program has a chosen file open decides whether it is read where it lies or from a
// private copy: a file that another program writes is never copied, as two of its states could be.

#include "db/held_file.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "db/other_program.hpp"
#include "db/child_process.hpp"
#include "db/log_files.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/folder.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;

// SQLite's lock of a program that has a file open with its log: on the log's index, and on the
// file's shared range.
constexpr off_t kIndexInUseByte = 128;
constexpr off_t kSharedFirst = 0x40000000 + 2;

bool in_use(const fs::path& file) {
  auto folder = files::Folder::open(file.parent_path());
  EXPECT_TRUE(folder);
  return folder && in_use_by_a_program(*folder, file.filename().string());
}

// A store file with a person only in its log, as a killed program leaves it, with the index of the
// log or without.
void make_live_store(const fs::path& file, bool with_index) {
  testing::make_store_with_log(file);
  if (!with_index) fs::remove(shm_path(file));
}

// What holds the file while it is asked: nothing, another program, or this process itself.
using Holder = std::function<std::shared_ptr<void>(const fs::path&)>;

std::shared_ptr<void> nobody(const fs::path&) { return nullptr; }

Holder another_program(std::string sql) {
  return [sql](const fs::path& file) {
    auto program = std::make_shared<testing::OtherProgram>(file, sql);
    EXPECT_TRUE(program->ready()) << sql;
    return program;
  };
}

std::shared_ptr<void> this_process(const fs::path& file) {
  auto conn = Connection::open(file, OpenMode::read_write);
  EXPECT_TRUE(conn && conn->query_value<std::int64_t>("SELECT COUNT(*) FROM staff"));
  return std::make_shared<Connection>(std::move(*conn));
}

// A file in log mode is known as open wherever a program keeps it so: with the index of its log
// beside it, or (SQLite in exclusive locking mode) keeping that index in its own memory and its
// lock on the file alone. A copy that nobody has open is none, whether or not a stale index lies
// beside it. This process's own connection counts, and keeps its locks: another program that then
// looked would still see them, and so would not fold the log away from under it.
TEST(HeldFile, AFileIsInUseWhereverAProgramKeepsItOpen) {
  struct Case {
    const char* what;
    bool with_index;
    Holder holder;
    bool in_use;
    // Whether the log's index lies on the disk while the file is asked.
    bool index_on_disk;
    // Whether a process other than this one finds the file's shared range locked, and the index's
    // in-use byte where the index lies on the disk.
    bool locks_seen_by_others;
  };
  const Case cases[] = {
      {"no program, no index", false, nobody, false, false, false},
      {"no program, a stale index", true, nobody, false, true, false},
      {"another program reading it", true, another_program("SELECT COUNT(*) FROM staff"), true, true, true},
      {"another program keeping it to itself", false,
       another_program("PRAGMA locking_mode = EXCLUSIVE; INSERT INTO staff (name) VALUES ('書く人')"), true, false, true},
      {"this process", true, this_process, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    const fs::path file = dir / "copy.db";
    make_live_store(file, c.with_index);
    const std::shared_ptr<void> holder = c.holder(file);
    EXPECT_EQ(in_use(file), c.in_use);
    EXPECT_EQ(fs::exists(shm_path(file)), c.index_on_disk);
    EXPECT_EQ(testing::locked_for_others(file, kSharedFirst, 510), std::optional(c.locks_seen_by_others));
    if (c.index_on_disk) {
      EXPECT_EQ(testing::locked_for_others(shm_path(file), kIndexInUseByte, 1), std::optional(c.locks_seen_by_others));
    }
  }
}

}  // namespace
}  // namespace harvo::db
