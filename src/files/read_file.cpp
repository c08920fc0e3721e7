#include "files/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

Expected<void, Error> ReadFile::read_chunks(std::uint64_t most_bytes,
                                            const std::function<Expected<void, Error>(std::string_view)>& take) const {
  std::array<char, 1 << 16> buffer{};
  std::uint64_t done = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(Error::from_errno(errno));
    if (n == 0) return {};
    done += static_cast<std::uint64_t>(n);
    if (done > most_bytes) return std::unexpected(Error::from_errno(EFBIG));
    if (auto r = take(std::string_view(buffer.data(), static_cast<std::size_t>(n))); !r) return r;
  }
}

ReadFile::ReadFile(ReadFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), size_(o.size_), identity_(o.identity_) {}

ReadFile::~ReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace harvo::files
