#include "db/store_swap.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "db/backups.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

std::atomic<SwapStepHook> step_hook{nullptr};

void reached(SwapStep step) {
  if (SwapStepHook hook = step_hook.load()) hook(step);
}

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

Error file_error(const std::error_code& ec) { return Error::from_errno(ec.value()); }

// Where the new file is written before it takes the store's name.
fs::path incoming_path(const fs::path& target) { return fs::path(target.string().append(kIncomingEnding)); }

// Where earlier releases moved the store while they copied the new file onto its name.
fs::path earlier_aside_path(const fs::path& target) { return fs::path(target.string().append(kEarlierAsideEnding)); }

fs::path folder_of(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Pushes a file's bytes, or a folder's entries, from the system's cache to the disk.
Result<void> flush(const fs::path& p, int flags) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  int synced = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (synced != 0) return std::unexpected(Error::from_errno(err));
  return {};
}

Result<void> flush_file(const fs::path& file) { return flush(file, 0); }
Result<void> flush_folder(const fs::path& folder) { return flush(folder, O_DIRECTORY); }

// A chosen file may be a live store whose latest changes are still in its log beside it; a plain
// copy of the main file would drop them. Such a file is read through SQLite (read-only, so the
// user's file is left as it is); any other is copied byte for byte.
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

}  // namespace

void set_swap_step_hook(SwapStepHook hook) { step_hook.store(hook); }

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
  if (auto r = write_copy(source, incoming); !r) return fail(r.error());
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

  const fs::path aside = earlier_aside_path(target);
  if (!fs::is_regular_file(aside, ec) || fs::file_size(aside, ec) == 0 || ec) return;
  bool target_missing = !exists_at(target);
  bool target_empty = !target_missing && fs::is_regular_file(target, ec) && fs::file_size(target, ec) == 0 && !ec;
  if (!target_missing && !target_empty) return;
  // The log files under the store's name are still the set-aside store's: they were never moved.
  fs::rename(aside, target, ec);
  // The store is back under its name either way; the flush only makes the rename outlast a power cut.
  if (!ec) (void)flush_folder(folder_of(target));
}

}  // namespace harvo::db
