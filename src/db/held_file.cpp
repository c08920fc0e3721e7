#include "db/held_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/log_files.hpp"

namespace harvo::db {

namespace {

// The byte of a log's index on which every program that has the file open with its log holds a
// lock while it does, and which the first one to open it locks alone while it clears the index
// (SQLite's unixLockSharedMemory).
constexpr off_t kIndexInUseByte = 128;

}  // namespace

bool log_in_use(const files::Folder& folder, const std::string& name) {
  const std::string index = name + std::string(kLogIndexEnding);
  struct stat st {};
  if (::fstatat(folder.fd(), index.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  // A connection of this program's own holds its locks for the whole process, where another one
  // cannot see them; and to open and close the index here would drop them.
  if (files::open_in_this_process({st.st_dev, st.st_ino})) return true;
  const int fd = ::openat(folder.fd(), index.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // An index this user cannot read would keep SQLite from reading the file where it lies as well.
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kIndexInUseByte;
  probe.l_len = 1;
  const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
  ::close(fd);
  // A file system that cannot tell is taken to have it in use, and the file is read where it lies.
  return !asked || probe.l_type != F_UNLCK;
}

}  // namespace harvo::db
