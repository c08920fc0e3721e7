#include "files/work_in_progress.hpp"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace harvo::files {

namespace {

// Disks of this machine that lie on no block device of their own: memory, and the file systems
// that number their files' devices apart from their disks' (several subvolumes or layers on one).
bool kept_by_this_machine(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: return true;
    default: return false;
  }
}

}  // namespace

bool locks_seen_by_every_writer(const Folder& folder) {
  struct stat st {};
  if (::fstat(folder.fd(), &st) != 0) return false;
  // A block device is read by one machine's system, which keeps the locks of every program that
  // opens a file there; a share, and a disk that a FUSE program serves from elsewhere, number
  // their devices with no block device behind them.
  if (::major(st.st_dev) != 0) return true;
  struct statfs fs {};
  return ::fstatfs(folder.fd(), &fs) == 0 && kept_by_this_machine(fs);
}

bool changed_within_longest_work(const struct stat& st) {
  const auto changed = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return std::chrono::system_clock::now() - changed < kLongestWork;
}

}  // namespace harvo::files
