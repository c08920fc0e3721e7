#include "files/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

namespace harvo::files {

namespace {

Error held_here() {
  Error e;
  e.kind = Error::Kind::file;
  e.message = "the file is open in this program already";
  e.io = Error::Io::open_in_this_process;
  return e;
}

// What stands at `name` in `at`, opened for its identity alone: such a descriptor reads nothing,
// its opening waits on nothing (a FIFO, a device) and makes no terminal ours, and its closing drops
// no lock of the process. Closed when it goes.
class Place {
 public:
  Place(int at, const char* name, int follow) : fd_(::openat(at, name, O_PATH | O_CLOEXEC | follow)) {}
  ~Place() {
    if (fd_ >= 0) ::close(fd_);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Expected<ReadFile, Error> ReadFile::open_at(int at, const char* name, int follow, const OpenFiles& open_here) {
  const Place place(at, name, follow);
  if (place.fd() < 0) return std::unexpected(Error::from_errno(errno));
  struct stat st {};
  if (::fstat(place.fd(), &st) != 0) return std::unexpected(Error::from_errno(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(Error::from_errno(EISDIR));
  const Identity identity{st.st_dev, st.st_ino};
  // A process that cannot tell fails as any open that finds no descriptor free: a disk's failure.
  const auto open_already = open_here.have(identity);
  if (!open_already) return std::unexpected(open_already.error());
  if (*open_already) return std::unexpected(held_here());
  // The very file looked at, opened again for reading: the system checks the user's rights on it
  // as for any open. O_NONBLOCK: an open that another program's lease would hold up fails at once.
  const std::string again = "/proc/self/fd/" + std::to_string(place.fd());
  int fd = ::open(again.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  const auto refuse = [fd](int err) {
    ::close(fd);
    return std::unexpected(Error::from_errno(err));
  };
  if (::fstat(fd, &st) != 0) return refuse(errno);
  // Every later read is an ordinary one, whatever the file system makes of the flag.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(errno);
  return ReadFile(fd, static_cast<std::uint64_t>(st.st_size), identity);
}

Expected<ReadFile, Error> ReadFile::open(const std::filesystem::path& path) {
  return open_at(AT_FDCWD, path.c_str(), 0, OpenFiles::list());
}

Expected<ReadFile, Error> ReadFile::open_in(const Folder& folder, std::string_view name) {
  return open_in(folder, name, OpenFiles::list());
}

Expected<ReadFile, Error> ReadFile::open_in(const Folder& folder, std::string_view name, const OpenFiles& open_here) {
  return open_at(folder.fd(), std::string(name).c_str(), O_NOFOLLOW, open_here);
}

bool held_by_this_process(const Error& error) {
  return error.kind == Error::Kind::file && error.io == Error::Io::open_in_this_process;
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
