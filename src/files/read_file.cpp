#include "files/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace harvo::files {

Expected<ReadFile, Error> ReadFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK: an open of a FIFO with no writer would otherwise wait for ever, and with it every
  // command behind the store's lock. O_NOCTTY: a terminal at the name never becomes ours.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  const auto refuse = [fd](int err) {
    ::close(fd);
    return std::unexpected(Error::from_errno(err));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(errno);
  if (!S_ISREG(st.st_mode)) return refuse(EISDIR);
  // The flag was only there to keep the open from waiting. A regular file never blocks anyway,
  // but every later read should be an ordinary one, whatever the file system makes of the flag.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(errno);
  return ReadFile(fd, static_cast<std::uint64_t>(st.st_size), Identity{st.st_dev, st.st_ino});
}

ReadFile::ReadFile(ReadFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), size_(o.size_), identity_(o.identity_) {}

ReadFile::~ReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace harvo::files
