#include "files/lock_probe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harvo::files {

namespace {

// A descriptor closed when it goes.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

LockSeen lock_on(const Folder& folder, const std::string& name, off_t start, off_t length) {
  const Descriptor path{::openat(folder.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
  if (path.fd < 0) return LockSeen::none;
  struct stat st {};
  if (::fstat(path.fd, &st) != 0 || !S_ISREG(st.st_mode)) return LockSeen::none;
  if (open_in_this_process({st.st_dev, st.st_ino}, path.fd)) return LockSeen::held_here;
  const std::string reopen = "/proc/self/fd/" + std::to_string(path.fd);
  const Descriptor file{::open(reopen.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return LockSeen::none;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (::fcntl(file.fd, F_GETLK, &probe) != 0) return LockSeen::unknown;
  return probe.l_type == F_UNLCK ? LockSeen::none : LockSeen::held_elsewhere;
}

}  // namespace harvo::files
