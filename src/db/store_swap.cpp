#include "db/store_swap.hpp"

#include <atomic>
#include <cerrno>

#include "db/backups.hpp"
#include "db/file_flush.hpp"
#include "files/pending_file.hpp"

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

// Where earlier builds wrote the new file before it took the store's name.
fs::path incoming_path(const fs::path& target) { return fs::path(target.string().append(kIncomingEnding)); }

// Where earlier releases moved the store while they copied the new file onto its name.
fs::path earlier_aside_path(const fs::path& target) { return fs::path(target.string().append(kEarlierAsideEnding)); }

// The mode of a new store file when no store is there: the one SQLite gives a store file it
// creates, within the process's umask. A store that is replaced passes its own mode on, since a
// chosen file's (a read-only 0444 copy, say) would make every later write fail.
constexpr mode_t kNewStoreMode = 0644;

// A chosen file may be a live store whose latest changes are still in its log beside it; a plain
// copy of the main file would drop them. Such a file is read through SQLite (read-only, so the
// user's file is left as it is); any other is copied byte for byte. Either way into the empty
// working copy.
Result<void> write_copy(const fs::path& source, files::PendingFile& copy) {
  if (exists_at(wal_path(source))) {
    auto conn = Connection::open(source, OpenMode::read_only);
    if (!conn) return std::unexpected(conn.error());
    return vacuum_into(*conn, copy);
  }
  return copy.copy_from(source);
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

// Whether a file is a complete database by itself. It is read alone, since a log beside it may
// belong to another file and must not be applied: every page that its header counts must be in
// the file, and SQLite's quick check must find every page that its tables name. A copy cut short
// misses pages at its end.
bool is_whole_database(const fs::path& file) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size == 0) return false;
  auto conn = Connection::open(file, OpenMode::read_only_file_alone);
  if (!conn) return false;
  auto page_size = conn->query_value<std::int64_t>("PRAGMA page_size");
  auto page_count = conn->query_value<std::int64_t>("PRAGMA page_count");
  if (!page_size || !page_count || static_cast<std::uintmax_t>(*page_size * *page_count) != size) return false;
  auto verdict = conn->query_value<std::string>("PRAGMA quick_check(1)");
  return verdict && *verdict == "ok";
}

// Removes a file; true when it is gone, also when it was never there.
bool remove_if_there(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
  return !ec;
}

}  // namespace

void set_swap_step_hook(SwapStepHook hook) { step_hook.store(hook); }

Result<void> replace_db_file(const fs::path& target, const fs::path& source) {
  // The store's own file is no copy to restore from: it is answered as a chosen file that is not
  // there.
  if (same_file(source, target)) return std::unexpected(Error::from_errno(ENOENT));
  auto place = files::open_target(target);
  if (!place) return std::unexpected(place.error());
  auto incoming = files::PendingFile::create(*place, kNewStoreMode);
  if (!incoming) return std::unexpected(incoming.error());
  if (auto r = write_copy(source, *incoming); !r) return r;
  reached(SwapStep::copied);
  if (auto r = incoming->flush(); !r) return r;
  reached(SwapStep::flushed);
  if (auto r = fold_log_into_file(target); !r) return r;
  reached(SwapStep::log_folded);
  if (auto r = incoming->put_in_place(); !r) return r;
  reached(SwapStep::renamed);
  return {};
}

void recover_interrupted_swap(const fs::path& target) {
  std::error_code ec;
  // Only ever a copy of a file that is still elsewhere.
  fs::remove(incoming_path(target), ec);

  const fs::path aside = earlier_aside_path(target);
  if (!fs::is_regular_file(aside, ec) || fs::file_size(aside, ec) == 0 || ec) return;
  // Earlier releases moved only the store's main file aside: while it lies there, the log files
  // under the store's name are still its own.
  if (is_whole_database(target)) {
    // The new file had been copied whole and only the swap's clean-up was cut short; it is
    // finished here, so the set-aside store's log is never applied to the new file. The
    // set-aside file goes last: until then, the next start decides the same way.
    bool logs_gone = remove_if_there(wal_path(target)) && remove_if_there(shm_path(target));
    if (logs_gone) remove_if_there(aside);
  } else {
    // Nothing, an empty file or a copy cut short under the name: the store comes back to its
    // own log files.
    fs::rename(aside, target, ec);
  }
  // The store is settled either way; the flush only makes the change outlast a power cut.
  (void)flush_folder(folder_of(target));
}

}  // namespace harvo::db
