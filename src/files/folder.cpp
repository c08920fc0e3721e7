#include "files/folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <utility>

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Deeper than any real folder tree; only a broken file system would walk on.
constexpr int kMostLevels = 4096;

Identity identity(const struct stat& st) { return {st.st_dev, st.st_ino}; }

}  // namespace

std::optional<Identity> identity_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity(st);
}

bool exists_at(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

OpenFiles OpenFiles::list() {
  DIR* listing = ::opendir("/proc/self/fd");
  if (!listing) return OpenFiles(std::unexpected(Error::from_errno(errno)));
  std::vector<Identity> open;
  int failed = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) {
      failed = errno;
      break;
    }
    int fd = -1;
    const std::string_view name(entry->d_name);
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() || fd == ::dirfd(listing)) {
      continue;
    }
    // A descriptor opened for the identity alone takes no lock, and its closing drops none.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_PATH) != 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0) open.push_back(identity(st));
  }
  ::closedir(listing);
  if (failed != 0) return OpenFiles(std::unexpected(Error::from_errno(failed)));
  return OpenFiles(std::move(open));
}

Expected<bool, Error> OpenFiles::have(const Identity& identity) const {
  if (!listed_) return std::unexpected(listed_.error());
  return std::find(listed_->begin(), listed_->end(), identity) != listed_->end();
}

Expected<Folder, Error> Folder::open(const fs::path& path) {
  int fd = ::open(path.c_str(), kFolderFlags);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  return Folder(fd);
}

Expected<Folder, Error> Folder::open_inside(const Folder& parent, std::string_view name) {
  int fd = ::openat(parent.fd(), std::string(name).c_str(), kFolderFlags | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  return Folder(fd);
}

Folder::Folder(Folder&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

Folder& Folder::operator=(Folder&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

fs::path Folder::path() const { return fs::path("/proc/self/fd/" + std::to_string(fd_)); }

fs::path Folder::path_of(std::string_view name) const { return path() / fs::path(std::string(name)); }

std::vector<Identity> Folder::lineage() const {
  std::vector<Identity> out;
  int fd = ::dup(fd_);
  for (int level = 0; fd >= 0 && level < kMostLevels; ++level) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) break;
    // The root is its own parent.
    if (!out.empty() && out.back() == identity(st)) break;
    out.push_back(identity(st));
    int parent = ::openat(fd, "..", kFolderFlags);
    ::close(fd);
    fd = parent;
  }
  if (fd >= 0) ::close(fd);
  return out;
}

Expected<void, Error> Folder::flush() const {
  if (::fsync(fd_) == 0) return {};
  // File systems that cannot flush a folder (some network, virtual-machine and removable ones) say
  // so with these; they keep their entries their own way, as the database engine also trusts.
  if (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP) return {};
  return std::unexpected(Error::from_errno(errno));
}

}  // namespace harvo::files
