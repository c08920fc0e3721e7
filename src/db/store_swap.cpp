#include "db/store_swap.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>

#include "db/file_fault.hpp"
#include "db/file_flush.hpp"
#include "db/log_files.hpp"
#include "db/own_log_files.hpp"
#include "db/set_aside.hpp"
#include "db/store_name.hpp"
#include "db/time_limit.hpp"
#include "files/folder.hpp"
#include "files/pending_file.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

void reached(SwapStep step) { StepHook<SwapStep>::reached(step); }

// A file beside the store, named by the store's file name and an ending.
fs::path beside(const fs::path& target, std::string_view ending) { return fs::path(target.string().append(ending)); }

// Where earlier builds wrote the new file before it took the store's name.
fs::path incoming_path(const fs::path& target) { return beside(target, kIncomingEnding); }

// SQLite applies a log it finds beside a database file to that file, so the old store's log must
// be gone before the new file takes its name; and it may hold committed changes, so it is first
// written into the old file, which stays whole under its name all the while. Only an empty log
// is removed. The shared-memory file is only an index of the log.
Result<void> fold_log_into_file(const fs::path& file, LockWaits& waits) {
  const fs::path log = wal_path(file);
  if (files::exists_at(log) && files::exists_at(file)) {
    // Another program that reads or writes the store keeps its log from being folded in: it is
    // waited for only while the command's waits leave room, and then told as holding the store.
    auto conn = Connection::open(file, OpenMode::read_write);
    if (!conn) return std::unexpected(conn.error());
    waits_within(*conn, waits);
    auto busy = conn->query_value<std::int64_t>("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!busy) return std::unexpected(busy.error());
    if (*busy != 0) return std::unexpected(Error::database("database is locked", SQLITE_BUSY));
  }  // closing the last connection removes the emptied log
  std::error_code ec;
  if (files::exists_at(log)) {
    std::uintmax_t size = fs::file_size(log, ec);
    if (ec) return std::unexpected(Error::from_error_code(ec));
    if (size > 0) return std::unexpected(Error::database("database is locked", SQLITE_BUSY));
    if (!fs::remove(log, ec) && ec) return std::unexpected(Error::from_error_code(ec));
  }
  if (!fs::remove(shm_path(file), ec) && ec) return std::unexpected(Error::from_error_code(ec));
  return {};
}

bool is_regular_file_at(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// No file, or an empty one: nothing that anyone saved.
bool holds_nothing(const fs::path& p) {
  std::error_code ec;
  return !files::exists_at(p) || (is_regular_file_at(p) && fs::file_size(p, ec) == 0 && !ec);
}

// Whether a database file reads whole by itself, without a log: SQLite's quick check finds it
// sound, and it holds every page its header counts. A copy cut short fails one or the other.
// Nothing when the disk kept the check from an answer (a read it failed, say): that is no sign of
// the file's.
std::optional<bool> is_whole_database(const fs::path& file) {
  if (!is_regular_file_at(file)) return false;
  auto conn = Connection::open(file, OpenMode::read_only_file_alone);
  if (!conn) return file_at_fault(conn.error()) ? std::optional(false) : std::nullopt;
  auto check = conn->query_value<std::string>("PRAGMA quick_check");
  auto pages = conn->query_value<std::int64_t>("PRAGMA page_count");
  auto page_size = conn->query_value<std::int64_t>("PRAGMA page_size");
  const auto disk_failed = [](const auto& answer) { return !answer && !file_at_fault(answer.error()); };
  // The check tells a page that the disk could not read as damage it found.
  if (conn->last_file_errno() != 0 || disk_failed(check) || disk_failed(pages) || disk_failed(page_size)) {
    return std::nullopt;
  }
  if (!check || *check != "ok" || !pages || !page_size) return false;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  return size >= static_cast<std::uintmax_t>(*pages) * static_cast<std::uintmax_t>(*page_size);
}

}  // namespace

Result<void> swap_in_db_file(const fs::path& target, files::PendingFile& incoming, LockWaits& waits) {
  reached(SwapStep::copied);
  if (auto r = incoming.flush(); !r) return r;
  reached(SwapStep::flushed);
  // Only now that our connections to the store are closed: the log may be the very one a
  // connection of ours still writes, which parted from its other names would lose the store's
  // latest changes. Folded, it must not cut a file under another of its names.
  set_aside_log_blockers(target);
  if (auto r = own_log_files(target); !r) return r;
  if (auto r = fold_log_into_file(target, waits); !r) return r;
  reached(SwapStep::log_folded);
  if (auto r = incoming.put_in_place(); !r) return r;
  reached(SwapStep::renamed);
  return {};
}

Result<IncomingStore> IncomingStore::create(const fs::path& target) {
  // Whatever holds the store's name, the new store takes it where the folder can be written: what
  // can never be a store goes aside as start-up sets it aside (its log's names are seen to once the
  // store is closed, at the swap). The user chose this store for the name: a link to a store out of reach goes aside too, kept
  // beside the new store, to be put back should that store be wanted again.
  const AtStoreName at = look_at_store_name(target);
  PutBack put_back(target, at == AtStoreName::never_a_store || at == AtStoreName::out_of_reach
                               ? set_aside(target, kUnreadableWhy)
                               : std::nullopt);
  auto place = files::open_target(target);
  if (!place) return std::unexpected(place.error());
  auto owned = std::make_unique<files::Target>(std::move(*place));
  auto file = files::PendingFile::create(*owned, kNewStoreMode);
  if (!file) return std::unexpected(file.error());
  return IncomingStore(std::move(put_back), std::move(owned), std::make_unique<files::PendingFile>(std::move(*file)));
}

IncomingStore::PutBack::~PutBack() {
  if (!aside_ || files::exists_at(name_)) return;
  std::error_code ignored;
  fs::rename(*aside_, name_, ignored);
}

Result<void> replace_db_file(const fs::path& target, const fs::path& source) {
  auto copy = files::ReadFile::open(source);
  if (!copy) return std::unexpected(copy.error());
  // The store's own file is no copy to restore from: it is answered as a file that is not there.
  if (files::identity_of(target) == copy->identity()) return std::unexpected(Error::from_errno(ENOENT));
  auto place = files::open_target(target);
  if (!place) return std::unexpected(place.error());
  LockWaits waits;
  return files::write_copy(*place, kNewStoreMode, *copy,
                           [&](files::PendingFile& incoming) { return swap_in_db_file(target, incoming, waits); });
}

void recover_interrupted_swap(const fs::path& target) {
  std::error_code ec;
  // Only ever a copy of a file that is still elsewhere.
  fs::remove(incoming_path(target), ec);

  bool moved = false;
  // Earlier releases moved only the store's main file aside and then wrote the new file under its
  // name. Whose a log under the name is cannot be told from the files, so the file under the name
  // keeps its own; only where nothing was written under the name yet are they the set-aside
  // store's, and it comes back to them. A file there that is not whole, beside a set-aside store
  // that is, is the copy a kill cut short: it goes aside with the log files under the name, as an
  // unusable store file does, and the whole store comes back.
  // Which of the two is whole only a disk that reads them can tell: while it cannot, both stay.
  if (const fs::path aside = beside(target, kEarlierAsideEnding); is_regular_file_at(aside)) {
    if (holds_nothing(target)) {
      fs::rename(aside, target, ec);
      moved = !ec;
    } else if (const std::optional<bool> whole = is_whole_database(target); whole == true) {
      moved = set_aside(aside, "replacing").has_value();
    } else if (const std::optional<bool> aside_whole = whole == false ? is_whole_database(aside) : std::nullopt;
               aside_whole == true) {
      if (set_aside(target, kUnreadableWhy)) {
        fs::rename(aside, target, ec);
        moved = true;
      }
    } else if (aside_whole == false) {
      moved = set_aside(aside, "replacing").has_value();
    }
  }
  if (const fs::path copy = beside(target, kEarlierCopyEnding); is_regular_file_at(copy)) {
    moved = set_aside(copy, "restoring").has_value() || moved;
  }
  // The store is settled either way; the flush only makes the change outlast a power cut.
  if (moved) (void)flush_folder(folder_of(target));
}

}  // namespace harvo::db
