#include "db/data_files.hpp"

#include <gtest/gtest.h>

#include "db/temp_folder.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;

// As the save check asks: by the path as written, then by the place it opens.
bool lies_inside(const fs::path& path, const fs::path& data) {
  if (is_spelled_in_data_folder(path, data)) return true;
  auto target = files::open_chosen_target(path);
  return target && is_in_data_folder(*target, data);
}

// A data folder with profile 1's database, the registry, profile 2's folder, and a folder that
// profile 3's link points to; beside it a folder of the user's and links into the data folder.
TEST(DataFolder, KnowsEveryPlaceInItUnderAnyName) {
  testing::TempFolder root;
  const fs::path data = root / "data";
  const fs::path user = root / "user";
  fs::create_directories(data / "stores" / "2");
  fs::create_directories(data / "backup");
  fs::create_directories(root / "elsewhere" / "backup");
  fs::create_directories(root / "data-other");
  fs::create_directories(user);
  fs::create_directory_symlink(root / "elsewhere", data / "stores" / "3");
  fs::create_directory_symlink(data / "stores", user / "linked");
  testing::write_file(data / "shift.db", "db");
  testing::write_file(data / "stores.sqlite", "registry");
  testing::write_file(data / "stores" / "2" / "shift.db", "db 2");
  fs::create_symlink(data / "stores.sqlite", user / "list.csv");

  struct Case {
    fs::path target;
    bool inside;
  } cases[] = {
      {data / "shift.db", true},
      {data / "." / "shift.db", true},
      {data / "shift.db-wal", true},  // not there yet
      {data / "shift.db-journal", true},
      {data / "shift.db-journal" / "", true},  // a folder that would stand in for the log
      {data / "shift.db.replacing", true},     // an interrupted swap's only whole copy
      {data / "stores" / "2" / "shift.db.incoming", true},
      {data / "stores.sqlite", true},
      {data / "stores.sqlite-shm", true},
      {data / "stores" / "2" / "shift.db", true},
      {data / "stores" / "2" / "shift.db-wal", true},
      {data / "stores" / "9" / "shift.db", true},  // a profile not made yet
      {user / ".." / "data" / "stores" / "2" / ".." / "2" / "shift.db", true},
      {user / "linked" / "2" / "shift.db-shm", true},
      {root / "elsewhere" / "shift.db", true},  // profile 3's folder, reached without its link
      {root / "elsewhere" / "backup" / "a.hrvbk", true},
      {user / "list.csv", true},  // a link to the registry
      {data / "shift.db.pdf", true},
      {data / "other.db", true},
      {data / "shift-よめませんでした-2026-03-01_0930.db", true},
      {data / "backup" / "auto-2026-03-01_0000.hrvbk", true},
      {data / "backup" / "shift.db", true},
      {data / "stores" / "shift.db", true},
      {user / "linked" / "2" / "report.pdf", true},
      {user / "linked", true},
      {data, true},
      {data / "", true},
      {user / "shift.db", false},
      {user / "stores.sqlite", false},
      {user, false},
      {root / "data-other" / "shift.db", false},  // a name that only begins like the data folder's
      {root / "shift.db", false},
      {"/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(lies_inside(c.target, data), c.inside) << c.target;
}

// A user whose disk filled moved "backup" and "stores" to another disk and left links in their
// place; a store's own "backup" went elsewhere again. Every one of them is still the data's.
TEST(DataFolder, KnowsItsFoldersMovedElsewhere) {
  testing::TempFolder root;
  const fs::path data = root / "data";
  const fs::path disk = root / "disk";
  fs::create_directories(data);
  fs::create_directories(disk / "backup" / "old");
  fs::create_directories(disk / "stores" / "2");
  fs::create_directories(root / "third" / "backup2");
  fs::create_directory_symlink(disk / "backup", data / "backup");
  fs::create_directory_symlink(disk / "stores", data / "stores");
  fs::create_directory_symlink(root / "third" / "backup2", disk / "stores" / "2" / "backup");
  struct Case {
    fs::path target;
    bool inside;
  } cases[] = {
      {data / "backup" / "auto-2099-01-01_0000.hrvbk", true},
      {disk / "backup" / "auto-2026-03-01_0000.hrvbk", true},
      {disk / "backup" / "old" / "x.pdf", true},
      {disk / "stores" / "x.pdf", true},
      {disk / "stores" / "2" / "x.pdf", true},
      {root / "third" / "backup2" / "x.pdf", true},
      {disk / "x.pdf", false},
      {root / "third" / "x.pdf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(lies_inside(c.target, data), c.inside) << c.target;
}

}  // namespace
}  // namespace harvo::db
