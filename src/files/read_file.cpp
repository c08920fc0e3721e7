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
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISREG(st.st_mode) ? errno : EISDIR;
    ::close(fd);
    return std::unexpected(Error::from_errno(err));
  }
  return ReadFile(fd, static_cast<std::uint64_t>(st.st_size), Identity{st.st_dev, st.st_ino});
}

ReadFile::ReadFile(ReadFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), size_(o.size_), identity_(o.identity_) {}

ReadFile::~ReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace harvo::files
