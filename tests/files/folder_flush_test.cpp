// Some file systems (network, virtual-machine and removable ones) cannot flush a folder and answer
// its fsync with EINVAL. Saves there work as anywhere else; only a failed flush of the file's own
// bytes fails a save.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <vector>

#include "db/backups.hpp"
#include "db/open_store.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/pending_file.hpp"
#include "output/export_file.hpp"

namespace {
std::atomic<bool> folders_cannot_flush{false};

// What was flushed, and what the name a save goes to held then.
struct Flush {
  harvo::files::Identity flushed;
  harvo::files::Identity at_the_name;
};
// While set, every flush is noted here, with the name a save goes to.
std::atomic<std::vector<Flush>*> flushes{nullptr};
std::filesystem::path flushes_target;
}  // namespace

// Stands in for the C library's fsync in this test program, as such a file system would answer.
extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  struct stat st {};
  if (folders_cannot_flush && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  if (std::vector<Flush>* noted = flushes.load(); noted && ::fstat(fd, &st) == 0) {
    struct stat at {};
    const harvo::files::Identity named =
        ::stat(flushes_target.c_str(), &at) == 0 ? harvo::files::Identity{at.st_dev, at.st_ino} : harvo::files::Identity{};
    noted->push_back({{st.st_dev, st.st_ino}, named});
  }
  return real(fd);
}

namespace harvo::files {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(FolderFlush, AFileSystemThatCannotFlushAFolderStillSaves) {
  TempFolder dir;
  auto store = db::open_and_migrate(dir / "shift.db");
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->execute("INSERT INTO staff (name) VALUES (?1)", "佐藤"));
  folders_cannot_flush = true;
  auto export_target = open_target(dir / "month.pdf");
  auto backup_target = open_target(dir / "控え.hrvbk");
  ASSERT_TRUE(export_target && backup_target);
  auto written = write_whole(*export_target, 0644, [](PendingFile& f) { return f.write("%PDF-1.7"); });
  auto export_elsewhere = open_target(dir / "month.xlsx");
  ASSERT_TRUE(export_elsewhere);
  auto exported = output::write_export_file(*export_elsewhere, "PK");
  auto saved = db::make_backup_file(*store, *backup_target);
  // The first automatic copy also makes its "backup" folder and flushes that folder's entry.
  auto automatic = db::make_auto_backup_file(*store, db::auto_backup_path(dir.path(), "2026-01-05_0000"));
  folders_cannot_flush = false;
  EXPECT_TRUE(written) << written.error().message;
  EXPECT_TRUE(exported) << exported.error().message;
  EXPECT_TRUE(saved) << saved.error().message;
  EXPECT_TRUE(automatic) << automatic.error().message;
  EXPECT_EQ(testing::read_file(dir / "month.pdf"), "%PDF-1.7");
  EXPECT_EQ(testing::read_file(dir / "month.xlsx"), "PK");
  EXPECT_EQ(testing::query_int(dir / "控え.hrvbk", "SELECT COUNT(*) FROM staff"), 1);
  EXPECT_EQ(testing::query_int(db::auto_backup_path(dir.path(), "2026-01-05_0000"), "SELECT COUNT(*) FROM staff"), 1);
}

// A save is flushed to the disk before it takes the chosen name, so that a power cut leaves the
// earlier file or the whole new one there; the folder is flushed after, so that the name outlasts
// it. So for an export and for a copy of the store alike.
TEST(FolderFlush, ASaveIsFlushedBeforeItTakesItsNameAndItsFolderAfter) {
  TempFolder dir;
  auto store = db::open_and_migrate(dir / "shift.db");
  ASSERT_TRUE(store);
  const std::function<Expected<void, Error>(const Target&)> saves[] = {
      [](const Target& t) { return output::write_export_file(t, "%PDF-1.7"); },
      [&](const Target& t) { return db::make_backup_file(*store, t); },
  };
  for (const auto& save : saves) {
    const fs::path chosen = dir / "saved";
    auto target = open_chosen_target(chosen);
    ASSERT_TRUE(target);
    std::vector<Flush> noted;
    flushes_target = chosen;
    flushes = &noted;
    auto saved = save(*target);
    flushes = nullptr;
    ASSERT_TRUE(saved) << saved.error().message;
    const auto file = identity_of(chosen);
    const auto folder = identity_of(dir.path());
    ASSERT_TRUE(file && folder);
    const auto file_flushed = std::find_if(noted.begin(), noted.end(), [&](const Flush& f) {
      return f.flushed == *file && f.at_the_name != *file;
    });
    const auto folder_flushed = std::find_if(noted.begin(), noted.end(), [&](const Flush& f) {
      return f.flushed == *folder && f.at_the_name == *file;
    });
    EXPECT_NE(file_flushed, noted.end());
    EXPECT_NE(folder_flushed, noted.end());
    EXPECT_LT(file_flushed, folder_flushed);
  }
}

}  // namespace
}  // namespace harvo::files
