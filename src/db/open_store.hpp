#pragma once

// Opening store databases the one way the program uses everywhere (WAL journal, foreign keys,
// migrations), and opening the data folder's database at start-up so that it never fails: a file
// that is itself unusable is set aside and replaced; when the disk, the system or another program
// is at fault, or no fresh file can be made, the file stays as it is and the program works in
// memory: on the store as it lies, every change refused, where the file can be read, and on an
// empty stand-in where it cannot.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "db/connection.hpp"
#include "db/time_limit.hpp"
#include "db/trouble_cause.hpp"

namespace harvo::db {

enum class OpenStatus {
  broken = 0,    // the file itself could not be used; it was set aside and a fresh file made
  readonly = 1,  // the disk, the system or another program kept the file from opening or from
                 // being written, the link at its name leads to a place that is not there now, or
                 // no fresh file could be made to replace it; an in-memory database for this run,
                 // the file untouched: the store read as it lies, refusing every write, where it
                 // can be read (store_as_it_lies.hpp), else an empty stand-in
  too_new = 2,   // written by a newer release; left untouched; an in-memory database
  ok = 3,
};

// The start-up trouble text of a status: "broken", "readonly", "too_new", or nothing.
std::optional<std::string> trouble_text(OpenStatus status);

// The file's schema version without creating or changing anything; nothing when the file is
// missing, cannot be opened or has no readable `schema_version`.
std::optional<std::int64_t> read_schema_version(const std::filesystem::path& file);

// Opens (creating when missing) a store database file for writing. A file the system lets this
// user read but not write is refused as SQLite refuses a write to it: this is asked before anything
// reads the store, since reading a store in log mode makes its log files beside it. No commit of
// the connection is answered "ok" once the store's name holds another file (kept_at_its_name.hpp).
Result<Connection> open_writable(const std::filesystem::path& file);

// A store file just opened, with the log mode and foreign keys every store has, brought up to date.
Result<Connection> migrated(Result<Connection> conn);

// open_writable, then migrated.
Result<Connection> open_and_migrate(const std::filesystem::path& file);

struct OpenedStore {
  Connection conn;
  OpenStatus status = OpenStatus::ok;
  // For `readonly`: why the store could not be opened or made, as far as the failure tells.
  std::optional<TroubleCause> cause;
};

// Why a store that was kept from being written is not shown as it lies.
struct NotShown {
  enum class Why {
    too_new,          // a store of a newer schema, which no rights would let this release write
    no_private_copy,  // it could be read, but not copied into the system's temporary folder to be
                      // read from: whatever stands in for it must refuse every change, as `refusal`
    unread,           // nothing of it could be read: another program holds it, its place is not
                      // there, the disk or the system refuses the read
  };
  Why why = Why::unread;
  // With no_private_copy: temporary_full or temporary_unusable, and that cause's refusal.
  TroubleCause cause = TroubleCause::temporary_unusable;
  Error refusal;
};

// A store file that the disk, the system or another program kept from being opened or written for
// `cause`, through no fault of the file, shown as it lies (store_as_it_lies.hpp): status readonly
// with the cause, every change refused in the words of the cause. Every store of the list is shown
// this one way, the first at a start and any other at a start or by a switch; where it is not, why.
Expected<OpenedStore, NotShown> show_as_it_lies(const std::filesystem::path& file, std::optional<TroubleCause> cause);

// The store file "shift.db" of `folder`, read-only, when it is a store database at all. While the
// program runs on an in-memory stand-in (start-up found the store too new or could not write to
// it, or a restore could open no file again), that file, not the empty stand-in, holds the store's
// data. With `waits`, a lock that another program holds on it is waited for only while they leave
// room, and the connection keeps waiting so (it must not outlive them).
Result<Connection> open_store_on_disk(const std::filesystem::path& folder, LockWaits* waits = nullptr);

// A migrated in-memory store database with foreign keys on; fails only when memory cannot be had.
Result<Connection> open_in_memory_migrated();

// Copies a store file of an older schema version into <folder>/backup before it is upgraded.
// Failures are only reported on the standard error stream.
void backup_before_upgrade(const std::filesystem::path& folder, const std::filesystem::path& file,
                           std::int64_t old_version);

// The text the program stops with when not even an in-memory database can be made.
inline constexpr std::string_view kNoMemoryText = "記憶の中の入れものも作れない";

// Opens "shift.db" of the data folder with its fallbacks, after bringing back a store that an
// interrupted swap left aside. Only a file at fault (file_at_fault) or a name that can never hold
// a store (store_name.hpp) is set aside, and only for a fresh store made whole first
// (fresh_store.hpp); what blocks the log's names goes aside alone and the store opens as it is, and
// a log or index with other names becomes a file of its own first (own_log_files.hpp). A link to a
// place that is not there now is left as it is. A store that may be read but not written (and a
// log that cannot be made its own) is shown as it lies, with the cause of every refused write.
// Fails only with kNoMemoryText.
Expected<OpenedStore, std::string> open_store_db(const std::filesystem::path& data_dir);

// The folder of the connection's main database file; `fallback` for an in-memory database.
std::filesystem::path store_db_folder(const Connection& conn, const std::filesystem::path& fallback);

// Whether two folders are the same path, compared component by component.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace harvo::db
