#include "files/pending_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "files/unique_name.hpp"

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

// A fixed, short form whatever the target's name: any name that fits the system's limit can be
// saved, and the program can tell its leftovers from the user's files.
constexpr std::string_view kPendingPrefix = ".harvo-writing-";
constexpr std::size_t kUniquePart = 10;
constexpr int kAttempts = 100;
// The new file's name inside a scratch folder of its own.
constexpr std::string_view kApartName = "copy.db";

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

// Gives the new file `fd` the mode of the file at the target's name, where there is one. The system
// lets only a file's owner set its mode, and a share or a stick mounted for everyone shows every
// file as one owner's (the mount's), the new one too, whoever wrote it: there the new file keeps the
// mode the disk gives it, as every file there has, and the save goes on. Any other failure is the
// disk's.
Expected<void, Error> take_mode_of_replaced(const Target& target, int fd) {
  struct stat replaced {};
  if (::fstatat(target.folder.fd(), target.name.c_str(), &replaced, 0) != 0 || !S_ISREG(replaced.st_mode)) return {};
  if (::fchmod(fd, replaced.st_mode & 07777) == 0 || errno == EPERM) return {};
  return std::unexpected(last_error());
}

}  // namespace

bool is_pending_file_name(std::string_view name) { return is_unique_name(name, kPendingPrefix, kUniquePart); }

Expected<PendingFile, Error> PendingFile::create(const Target& target, mode_t new_mode) {
  return create_in(target, new_mode, std::nullopt);
}

Expected<PendingFile, Error> PendingFile::create_apart(const Target& target, mode_t new_mode) {
  if (target.holds_other_than_a_file()) return std::unexpected(refused_target());
  auto apart = ScratchFolder::make_in(target.folder);
  if (!apart) return std::unexpected(apart.error());
  return create_in(target, new_mode, std::move(*apart));
}

Expected<PendingFile, Error> PendingFile::create_in(const Target& target, mode_t new_mode,
                                                    std::optional<ScratchFolder> apart) {
  // Nothing is made beside what no file may replace (a device in /dev, say).
  if (target.holds_other_than_a_file()) return std::unexpected(refused_target());
  const int holder = apart ? apart->folder().fd() : target.folder.fd();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = apart ? std::string(kApartName) : unique_name(kPendingPrefix, kUniquePart);
    int fd = ::openat(holder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_mode);
    if (fd < 0 && errno == EEXIST && !apart) continue;
    if (fd < 0) return std::unexpected(last_error());
    PendingFile file(target, fd, std::move(name), std::move(apart));
    if (auto r = take_mode_of_replaced(target, fd); !r) return std::unexpected(r.error());
    return file;
  }
  return std::unexpected(Error::from_errno(EEXIST));
}

PendingFile::PendingFile(PendingFile&& o) noexcept
    : target_(o.target_), apart_(std::move(o.apart_)), fd_(std::exchange(o.fd_, -1)), name_(std::move(o.name_)),
      flushed_(o.flushed_),
      placed_(std::exchange(o.placed_, true)) {}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (placed_) return;
  ::unlinkat(holder_fd(), name_.c_str(), 0);
}

fs::path PendingFile::path() const { return apart_ ? apart_->path() / name_ : target_->folder.path_of(name_); }

Expected<std::uint64_t, Error> PendingFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(st.st_size);
}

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
  if (::fstat(fd_, &mine) != 0 || ::fstatat(holder_fd(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(last_error());
  }
  if (mine.st_dev != named.st_dev || mine.st_ino != named.st_ino) return std::unexpected(refused_target());
  if (target_->holds_other_than_a_file()) return std::unexpected(refused_target());
  if (::renameat(holder_fd(), name_.c_str(), folder, target_->name.c_str()) != 0) return std::unexpected(last_error());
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

Expected<void, Error> write_chosen_file(const Target& target, mode_t new_mode, const FileStep& fill) {
  auto file = PendingFile::create_apart(target, new_mode);
  if (!file) return std::unexpected(file.error());
  if (auto r = fill(*file); !r) return r;
  return file->put_in_place();
}

Expected<void, Error> write_copy(const Target& target, mode_t new_mode, const ReadFile& source, const FileStep& place) {
  return write_whole(
      target, new_mode,
      [&](PendingFile& file) { return file.copy_from(source, std::numeric_limits<std::uint64_t>::max()); }, place);
}

}  // namespace harvo::files
