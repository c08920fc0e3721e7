// Some file systems (network, virtual-machine and removable ones) cannot flush a folder and answer
// its fsync with EINVAL. Saves there work as anywhere else; only a failed flush of the file's own
// bytes fails a save.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "db/backups.hpp"
#include "db/open_store.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/pending_file.hpp"

namespace {
std::atomic<bool> folders_cannot_flush{false};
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
  auto exported = write_whole(*export_target, 0644, [](PendingFile& f) { return f.write("%PDF-1.7"); });
  auto saved = db::make_backup_file(*store, *backup_target);
  // The first automatic copy also makes its "backup" folder and flushes that folder's entry.
  auto automatic = db::make_auto_backup_file(*store, db::auto_backup_path(dir.path(), "2026-01-05_0000"));
  folders_cannot_flush = false;
  EXPECT_TRUE(exported) << exported.error().message;
  EXPECT_TRUE(saved) << saved.error().message;
  EXPECT_TRUE(automatic) << automatic.error().message;
  EXPECT_EQ(testing::read_file(dir / "month.pdf"), "%PDF-1.7");
  EXPECT_EQ(testing::query_int(dir / "控え.hrvbk", "SELECT COUNT(*) FROM staff"), 1);
  EXPECT_EQ(testing::query_int(db::auto_backup_path(dir.path(), "2026-01-05_0000"), "SELECT COUNT(*) FROM staff"), 1);
}

}  // namespace
}  // namespace harvo::files
