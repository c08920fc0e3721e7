#include "files/pending_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <utility>

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

// A fixed, short form whatever the target's name: any name that fits the system's limit can be
// saved, and the program can tell its leftovers from the user's files.
constexpr std::string_view kPendingPrefix = ".harvo-writing-";
constexpr std::size_t kUniquePart = 10;
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kAttempts = 100;

std::string pending_name() {
  std::array<unsigned char, kUniquePart> random{};
  std::size_t got = 0;
  while (got < random.size()) {
    ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string name(kPendingPrefix);
  for (unsigned char b : random) name.push_back(kLetters[b % kLetters.size()]);
  return name;
}

Error last_error() { return Error::from_errno(errno); }

Expected<void, Error> write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Reads from the start of `in`, whatever was read of it before, so a copy is whole.
}  // namespace

bool is_pending_file_name(std::string_view name) {
  if (!name.starts_with(kPendingPrefix) || name.size() != kPendingPrefix.size() + kUniquePart) return false;
  name.remove_prefix(kPendingPrefix.size());
  return std::all_of(name.begin(), name.end(), [](char c) { return kLetters.find(c) != std::string_view::npos; });
}

Expected<PendingFile, Error> PendingFile::create(const Target& target, mode_t new_mode) {
  // Nothing is made beside what no file may replace (a device in /dev, say).
  if (target.holds_other_than_a_file()) return std::unexpected(Error::from_errno(EISDIR));
  const int folder = target.folder.fd();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = pending_name();
    int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return std::unexpected(last_error());
    PendingFile file(target, fd, std::move(name));
    struct stat replaced {};
    if (::fstatat(folder, target.name.c_str(), &replaced, 0) == 0 && S_ISREG(replaced.st_mode) &&
        ::fchmod(fd, replaced.st_mode & 07777) != 0) {
      return std::unexpected(last_error());
    }
    return file;
  }
  return std::unexpected(Error::from_errno(EEXIST));
}

PendingFile::PendingFile(PendingFile&& o) noexcept
    : target_(o.target_), fd_(std::exchange(o.fd_, -1)), name_(std::move(o.name_)),
      flushed_(o.flushed_),
      placed_(std::exchange(o.placed_, true)) {}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (placed_) return;
  ::unlinkat(target_->folder.fd(), name_.c_str(), 0);
}

fs::path PendingFile::path() const { return target_->folder.path_of(name_); }

Expected<void, Error> PendingFile::write(std::string_view bytes) {
  flushed_ = false;
  return write_all(fd_, bytes.data(), bytes.size());
}

Expected<void, Error> PendingFile::copy_from(const ReadFile& source, std::uint64_t most_bytes) {
  flushed_ = false;
  // A full disk shows as ENOSPC or EDQUOT, as the user's own words for it need.
  return source.read_chunks(most_bytes, [this](std::string_view bytes) { return write_all(fd_, bytes.data(), bytes.size()); });
}

Expected<void, Error> PendingFile::flush() {
  if (::fsync(fd_) != 0) return std::unexpected(last_error());
  flushed_ = true;
  return {};
}

Expected<void, Error> PendingFile::put_in_place() {
  if (!flushed_) {
    if (auto r = flush(); !r) return r;
  }
  // A writer that took the path has written to this file, not to one of the same name elsewhere.
  struct stat mine {}, named {};
  const int folder = target_->folder.fd();
  if (::fstat(fd_, &mine) != 0 || ::fstatat(folder, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(last_error());
  }
  if (mine.st_dev != named.st_dev || mine.st_ino != named.st_ino) return std::unexpected(Error::from_errno(ENOENT));
  if (target_->holds_other_than_a_file()) return std::unexpected(Error::from_errno(EISDIR));
  if (::renameat(folder, name_.c_str(), folder, target_->name.c_str()) != 0) return std::unexpected(last_error());
  placed_ = true;
  // The new file is in place; only the rename's outlasting a power cut depends on this flush, and
  // some file systems (network, removable, virtual-machine ones) cannot flush a folder at all, so
  // its failure does not undo a good file.
  (void)target_->folder.flush();
  return {};
}

Expected<void, Error> write_whole(const Target& target, mode_t new_mode, const FileStep& fill, const FileStep& place) {
  auto file = PendingFile::create(target, new_mode);
  if (!file) return std::unexpected(file.error());
  if (auto r = fill(*file); !r) return r;
  return place(*file);
}

Expected<void, Error> write_copy(const Target& target, mode_t new_mode, const ReadFile& source, const FileStep& place) {
  return write_whole(
      target, new_mode,
      [&](PendingFile& file) { return file.copy_from(source, std::numeric_limits<std::uint64_t>::max()); }, place);
}

}  // namespace harvo::files
