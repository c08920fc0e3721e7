#include "files/pending_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "files/unique_name.hpp"
#include "files/work_in_progress.hpp"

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

// The mode of the file at the target's name, where there is one.
std::optional<mode_t> mode_of_replaced(const Target& target) {
  struct stat replaced {};
  if (::fstatat(target.folder.fd(), target.name.c_str(), &replaced, 0) != 0 || !S_ISREG(replaced.st_mode)) {
    return std::nullopt;
  }
  return replaced.st_mode & 07777;
}

// What the refusal of a new file says that would let others do more than the file it replaces.
Error opens_to_others() {
  Error e;
  e.kind = Error::Kind::file;
  e.message = "the place would give others more rights on the new file than on the file it replaces";
  e.io = Error::Io::opens_to_others;
  return e;
}

// Gives the new file `fd`, made with the mode `mode` of the file it replaces (less the process's
// umask), that very mode. The system lets only a file's owner set its mode, and some disks refuse
// every change of it: there (EPERM) the new file keeps the mode it was made with, unless that lets
// its group or others do more than the replaced file let them. A share or a stick mounted for
// everyone shows every file with one mode, the new one too, and the save goes on; a share whose
// rules give every new file a mode of their own may give it more, and the save is refused before
// anything is replaced. Any other failure is the disk's.
Expected<void, Error> take_mode_of_replaced(int fd, mode_t mode) {
  if (::fchmod(fd, mode) == 0) return {};
  if (errno != EPERM) return std::unexpected(last_error());
  struct stat made {};
  if (::fstat(fd, &made) != 0) return std::unexpected(last_error());
  if ((made.st_mode & 077 & ~mode) != 0) return std::unexpected(opens_to_others());
  return {};
}

// The one byte of a new file that its writer keeps locked while the file is written, so that a start
// that removes leftovers leaves it: a byte that SQLite, which may write the same file, never locks
// (its locks lie a gigabyte in). The lock is the open file's own, not the process's, so SQLite's
// closing of its own descriptor of the file does not drop it.
constexpr off_t kClaimByte = 0;

enum class Claim { taken, held_elsewhere, unknown };

// Locks the claim byte of the open file `fd`: for writing (F_WRLCK) by its writer, for reading
// (F_RDLCK) by a start that removes it, which no writer can then claim.
Claim claim(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kClaimByte;
  lock.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Claim::taken;
  return errno == EAGAIN || errno == EACCES ? Claim::held_elsewhere : Claim::unknown;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the new file `fd`, just made as `name` in `folder`, is claimed for its writer and still
// there: a start that removes leftovers may have taken it in the moment between its making and the
// claim, and then removes it; another name is taken. A disk that keeps no locks leaves it unclaimed.
bool claimed_while_named(int folder, const std::string& name, int fd) {
  if (claim(fd, F_WRLCK) == Claim::held_elsewhere) return false;
  struct stat mine {}, named {};
  return ::fstat(fd, &mine) == 0 && mine.st_nlink > 0 &&
         ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(mine, named);
}

}  // namespace

bool is_pending_file_name(std::string_view name) { return is_unique_name(name, kPendingPrefix, kUniquePart); }

std::string new_pending_file_name() { return unique_name(kPendingPrefix, kUniquePart); }

void remove_left_behind(const Folder& folder, const std::string& name, const std::vector<std::string>& names,
                        const OpenFiles& open_here) {
  bool locks_tell = locks_seen_by_every_writer(folder);
  // Held while the names go: no writer can claim the file meanwhile.
  std::optional<ReadFile> claimed;
  if (auto file = ReadFile::open_in(folder, name, open_here)) {
    const Claim taken = claim(file->fd(), F_RDLCK);
    if (taken == Claim::held_elsewhere) return;
    if (taken == Claim::unknown) locks_tell = false;
    claimed.emplace(std::move(*file));
  } else if (held_by_this_process(file.error())) {
    return;
  } else if (file.error().io != Error::Io::not_found) {
    locks_tell = false;  // a file that cannot be opened cannot be asked
  }
  if (!locks_tell) {
    for (const std::string& n : names) {
      struct stat st {};
      if (::fstatat(folder.fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && changed_within_longest_work(st)) return;
    }
  }
  for (const std::string& n : names) {
    struct stat named {};
    // The new file only while its name still holds the file claimed.
    if (claimed && n == name &&
        (::fstatat(folder.fd(), n.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
         Identity{named.st_dev, named.st_ino} != claimed->identity())) {
      continue;
    }
    ::unlinkat(folder.fd(), n.c_str(), 0);
  }
}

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
  // Made with the mode it is to have, so that no other user may open it meanwhile, nor ever where
  // that mode cannot be set afterwards.
  const std::optional<mode_t> replaced = mode_of_replaced(target);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = apart ? std::string(kApartName) : new_pending_file_name();
    int fd = ::openat(holder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      replaced ? *replaced & 0777 : new_mode);
    if (fd < 0 && errno == EEXIST && !apart) continue;
    if (fd < 0) return std::unexpected(last_error());
    // Only a new file beside the target bears a name that start-up removes; one apart goes with
    // its scratch folder, which holds a lock of its own.
    if (!apart && !claimed_while_named(holder, name, fd)) {
      ::close(fd);
      continue;
    }
    PendingFile file(target, fd, std::move(name), std::move(apart));
    if (replaced) {
      if (auto r = take_mode_of_replaced(fd, *replaced); !r) return std::unexpected(r.error());
    }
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

void PendingFile::start_flush() { (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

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

Expected<PendingFile, Error> prepare_chosen_file(const Target& target, mode_t new_mode, const FileStep& fill) {
  // A save whose scratch folder could not go (a share that dropped while it wrote) left it here
  // with part of its file in it, where no start looks: the next save there removes it, as a start
  // removes those in a store's folders, only once no program of ours may still be using it.
  ScratchFolder::remove_left_in(target.folder);
  auto file = PendingFile::create_apart(target, new_mode);
  if (!file) return std::unexpected(file.error());
  if (auto r = fill(*file); !r) return std::unexpected(r.error());
  if (auto r = file->flush(); !r) return std::unexpected(r.error());
  return file;
}

Expected<void, Error> write_chosen_file(const Target& target, mode_t new_mode, const FileStep& fill) {
  auto file = prepare_chosen_file(target, new_mode, fill);
  if (!file) return std::unexpected(file.error());
  return file->put_in_place();
}

Expected<void, Error> write_copy(const Target& target, mode_t new_mode, const ReadFile& source, const FileStep& place) {
  return write_whole(
      target, new_mode,
      [&](PendingFile& file) { return file.copy_from(source, std::numeric_limits<std::uint64_t>::max()); }, place);
}

}  // namespace harvo::files
