#include "db/store_swap.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "db/backups.hpp"
#include "db/file_flush.hpp"
#include "db/set_aside.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

void reached(SwapStep step) { StepHook<SwapStep>::reached(step); }

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

Error file_error(const std::error_code& ec) { return Error::from_errno(ec.value()); }

// A file beside the store, named by the store's file name and an ending.
fs::path beside(const fs::path& target, std::string_view ending) { return fs::path(target.string().append(ending)); }

// Where the new file is written before it takes the store's name.
fs::path incoming_path(const fs::path& target) { return beside(target, kIncomingEnding); }

// The working copy is made empty first, with the mode the new store file must have: the mode of
// the store it replaces, since a chosen file's own (a read-only 0444 copy, say) would make every
// later write fail; with no store there, the mode SQLite gives a store file it creates (0644
// within the process's umask). Answers that mode, which filling the copy may change again.
Result<fs::perms> create_working_copy(const fs::path& incoming, const fs::path& target) {
  int fd = ::open(incoming.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  struct stat st {};
  int rc = ::stat(target.c_str(), &st) == 0 ? ::fchmod(fd, st.st_mode & 07777) : 0;
  if (rc == 0) rc = ::fstat(fd, &st);
  int err = errno;
  ::close(fd);
  if (rc != 0) return std::unexpected(Error::from_errno(err));
  return static_cast<fs::perms>(st.st_mode & 07777);
}

// A chosen file may be a live store whose latest changes are still in its log beside it; a plain
// copy of the main file would drop them. Such a file is read through SQLite (read-only, so the
// user's file is left as it is); any other is copied byte for byte. Either way into the empty
// working copy.
Result<void> write_copy(const fs::path& source, const fs::path& copy) {
  if (exists_at(wal_path(source))) {
    auto conn = Connection::open(source, OpenMode::read_only);
    if (!conn) return std::unexpected(conn.error());
    if (auto r = conn->execute("VACUUM INTO ?1", copy.string()); !r) return std::unexpected(r.error());
    return {};
  }
  std::error_code ec;
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(file_error(ec));
  return {};
}

// SQLite applies a log it finds beside a database file to that file, so the old store's log must
// be gone before the new file takes its name; and it may hold committed changes, so it is first
// written into the old file, which stays whole under its name all the while. Only an empty log
// is removed. The shared-memory file is only an index of the log.
Result<void> fold_log_into_file(const fs::path& file) {
  const fs::path log = wal_path(file);
  if (exists_at(log) && exists_at(file)) {
    auto conn = Connection::open(file, OpenMode::read_write);
    if (!conn) return std::unexpected(conn.error());
    auto busy = conn->query_value<std::int64_t>("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!busy) return std::unexpected(busy.error());
    if (*busy != 0) return std::unexpected(Error::database("database is locked"));
  }  // closing the last connection removes the emptied log
  std::error_code ec;
  if (exists_at(log)) {
    std::uintmax_t size = fs::file_size(log, ec);
    if (ec) return std::unexpected(file_error(ec));
    if (size > 0) return std::unexpected(Error::database("database is locked"));
    if (!fs::remove(log, ec) && ec) return std::unexpected(file_error(ec));
  }
  if (!fs::remove(shm_path(file), ec) && ec) return std::unexpected(file_error(ec));
  return {};
}

bool is_regular_file_at(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// No file, or an empty one: nothing that anyone saved.
bool holds_nothing(const fs::path& p) {
  std::error_code ec;
  return !exists_at(p) || (is_regular_file_at(p) && fs::file_size(p, ec) == 0 && !ec);
}

}  // namespace

void set_swap_step_hook(StepHook<SwapStep>::Hook hook) { StepHook<SwapStep>::set(hook); }

Result<void> replace_db_file(const fs::path& target, const fs::path& source) {
  const fs::path incoming = incoming_path(target);
  // The store's own file is no copy to restore from, and the working copy is not either: both
  // are answered as a chosen file that is not there.
  if (same_file(source, target) || same_file(source, incoming)) return std::unexpected(Error::from_errno(ENOENT));

  std::error_code ec;
  fs::remove(incoming, ec);
  auto fail = [&](Error e) -> Result<void> {
    std::error_code ignored;
    fs::remove(incoming, ignored);
    return std::unexpected(std::move(e));
  };
  auto mode = create_working_copy(incoming, target);
  if (!mode) return fail(mode.error());
  if (auto r = write_copy(source, incoming); !r) return fail(r.error());
  fs::permissions(incoming, *mode, fs::perm_options::replace, ec);
  if (ec) return fail(file_error(ec));
  reached(SwapStep::copied);
  if (auto r = flush_file(incoming); !r) return fail(r.error());
  if (auto r = flush_folder(folder_of(target)); !r) return fail(r.error());
  reached(SwapStep::flushed);
  if (auto r = fold_log_into_file(target); !r) return fail(r.error());
  reached(SwapStep::log_folded);
  fs::rename(incoming, target, ec);
  if (ec) return fail(file_error(ec));
  reached(SwapStep::renamed);
  // The new store is in place and in use from now on; only its surviving a power cut depends on
  // this flush, so its failure does not turn the swap into a failure.
  (void)flush_folder(folder_of(target));
  return {};
}

void recover_interrupted_swap(const fs::path& target) {
  std::error_code ec;
  // Only ever a copy of a file that is still elsewhere.
  fs::remove(incoming_path(target), ec);

  bool moved = false;
  // Earlier releases moved only the store's main file aside and then wrote the new file under its
  // name. Whose a log under the name is cannot be told from the files, so the file under the name
  // keeps its own; only where nothing was written under the name yet are they the set-aside
  // store's, and it comes back to them.
  if (const fs::path aside = beside(target, kEarlierAsideEnding); is_regular_file_at(aside)) {
    if (holds_nothing(target)) {
      fs::rename(aside, target, ec);
      moved = !ec;
    } else {
      moved = set_aside(aside, "replacing");
    }
  }
  if (const fs::path copy = beside(target, kEarlierCopyEnding); is_regular_file_at(copy)) {
    moved = set_aside(copy, "restoring") || moved;
  }
  // The store is settled either way; the flush only makes the change outlast a power cut.
  if (moved) (void)flush_folder(folder_of(target));
}

}  // namespace harvo::db
