/*
 * Opens the file the way the reader does, then asks F_GETLK whether a write lock over the range
 * would clash.
 */
#include "files/lock_probe.hpp"

#include <fcntl.h>

#include "files/read_file.hpp"

namespace harvo::files {

LockSeen lock_on(const Folder& folder, const std::string& name, off_t start, off_t length) {
  auto file = ReadFile::open_in(folder, name);
  if (!file && held_by_this_process(file.error())) return LockSeen::held_here;
  if (!file) return LockSeen::none;
  struct flock probe {};
  // A write lock clashes with any other process's lock, whether read or write.
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (::fcntl(file->fd(), F_GETLK, &probe) != 0) return LockSeen::unknown;
  return probe.l_type == F_UNLCK ? LockSeen::none : LockSeen::held_elsewhere;
}

}  // namespace harvo::files
