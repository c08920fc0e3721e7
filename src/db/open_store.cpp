#include "db/open_store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "db/backups.hpp"
#include "db/file_fault.hpp"
#include "db/fresh_store.hpp"
#include "db/kept_at_its_name.hpp"
#include "db/log_files.hpp"
#include "db/migrations.hpp"
#include "db/own_log_files.hpp"
#include "db/set_aside.hpp"
#include "db/store_as_it_lies.hpp"
#include "db/store_name.hpp"
#include "db/store_swap.hpp"
#include "error_text.hpp"
#include "files/folder.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeepAutoBackups = 10;

// Whether the store's name may hold anything saved. Nothing there, or an empty file with no log
// that holds anything, is a store not made yet; what the system cannot show may hold data.
bool holds_data(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno != ENOENT;
  if (st.st_size > 0) return true;
  return ::stat(wal_path(file).c_str(), &st) == 0 ? st.st_size > 0 : errno != ENOENT;
}

}  // namespace

std::optional<std::string> trouble_text(OpenStatus status) {
  switch (status) {
    case OpenStatus::broken: return "broken";
    case OpenStatus::readonly: return "readonly";
    case OpenStatus::too_new: return "too_new";
    case OpenStatus::ok: return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// read_schema_version for a name already looked at and found to hold a file.
std::optional<std::int64_t> schema_version_of_file(const fs::path& file) {
  auto conn = Connection::open(file, OpenMode::read_write);
  if (!conn) return std::nullopt;
  auto v = schema_version(*conn);
  if (!v) return std::nullopt;
  return *v;
}

}  // namespace

std::optional<std::int64_t> read_schema_version(const fs::path& file) {
  // SQLite follows a longer chain of links than the system does.
  if (look_at_store_name(file) != AtStoreName::file) return std::nullopt;
  return schema_version_of_file(file);
}

Result<Connection> migrated(Result<Connection> conn) {
  if (!conn) return conn;
  if (auto r = conn->exec("PRAGMA journal_mode = WAL"); !r) return std::unexpected(r.error());
  if (auto r = conn->exec("PRAGMA foreign_keys = ON"); !r) return std::unexpected(r.error());
  if (auto r = run_migrations(*conn); !r) return std::unexpected(r.error());
  return conn;
}

// Where the system refuses to let the store be written (another user's file, a read-only disk),
// SQLite opens it for reading instead, and every save would then fail.
Result<Connection> open_writable(const fs::path& file) {
  auto conn = Connection::open(file, OpenMode::read_write_create);
  if (conn && sqlite3_db_readonly(conn->handle(), "main") == 1) {
    return std::unexpected(Error::database("attempt to write a readonly database", SQLITE_READONLY));
  }
  if (conn) {
    if (auto kept = keep_at_its_name(*conn); !kept) return std::unexpected(kept.error());
  }
  return conn;
}

Result<Connection> open_and_migrate(const fs::path& file) { return migrated(open_writable(file)); }

Expected<OpenedStore, NotShown> show_as_it_lies(const fs::path& file, std::optional<TroubleCause> cause) {
  // Another program that holds the store would hold the read as well, and a place that is not
  // there has nothing to read.
  if (cause == TroubleCause::held || cause == TroubleCause::unreachable) return std::unexpected(NotShown{});
  auto shown = read_store_as_it_lies(file, store_read_only_error(cause ? cause_code(*cause) : std::string_view()));
  if (shown) return OpenedStore{std::move(*shown), OpenStatus::readonly, cause};
  if (shown.error().why == Unimported::Why::too_new) return std::unexpected(NotShown{NotShown::Why::too_new});
  if (const std::optional<TroubleCause> trouble = private_copy_trouble(shown.error())) {
    return std::unexpected(
        NotShown{NotShown::Why::no_private_copy, *trouble, store_read_only_error(cause_code(*trouble))});
  }
  return std::unexpected(NotShown{});
}

Result<Connection> open_store_on_disk(const fs::path& folder, LockWaits* waits) {
  auto conn = Connection::open(folder / "shift.db", OpenMode::read_only);
  if (!conn) return conn;
  if (waits) waits_within(*conn, *waits);
  auto version = recorded_schema_version(*conn);
  if (!version) return std::unexpected(version.error());
  if (!*version) return std::unexpected(Error::database("file is not a database"));
  return conn;
}

Result<Connection> open_in_memory_migrated() {
  auto conn = Connection::open_memory();
  if (!conn) return conn;
  // Same rules as the files: a fallback database must refuse what the real one refuses. The last
  // resort may not fail, and on an empty in-memory database neither step fails short of a bug.
  (void)conn->exec("PRAGMA foreign_keys = ON");
  (void)run_migrations(*conn);
  return conn;
}

void backup_before_upgrade(const fs::path& folder, const fs::path& file, std::int64_t old_version) {
  auto conn = Connection::open(file, OpenMode::read_write);
  if (!conn) return;
  const std::string stamp = backup_stamp_now();
  const fs::path copy = auto_backup_path(folder, stamp + "-before-update-v" + std::to_string(old_version));
  if (auto r = make_auto_backup_file(*conn, copy); r) {
    prune_auto_backups(folder, kKeepAutoBackups, copy, stamp);
  } else {
    std::fprintf(stderr, "before-update backup skipped: %s\n", r.error().message.c_str());
  }
}

Expected<OpenedStore, std::string> open_store_db(const fs::path& data_dir) {
  const fs::path file = data_dir / "shift.db";
  auto in_memory = [](OpenStatus status,
                      std::optional<TroubleCause> cause = std::nullopt) -> Expected<OpenedStore, std::string> {
    auto conn = open_in_memory_migrated();
    if (!conn) return std::unexpected(std::string(kNoMemoryText));
    return OpenedStore{std::move(*conn), status, cause};
  };
  // The store could not be opened for writing, and the file is not at fault: it is shown as it lies
  // wherever it can be read, and only what cannot be read at all leaves the program on the empty
  // stand-in.
  auto left_in_place = [&](std::optional<TroubleCause> cause) -> Expected<OpenedStore, std::string> {
    auto shown = show_as_it_lies(file, cause);
    if (shown) return std::move(*shown);
    switch (shown.error().why) {
      case NotShown::Why::too_new: return in_memory(OpenStatus::too_new);
      // The empty stand-in must not pass for the store: it takes no change that closing would lose.
      case NotShown::Why::no_private_copy: {
        auto stand_in = in_memory(OpenStatus::readonly, shown.error().cause);
        if (stand_in && !stand_in->conn.refuse_writes(shown.error().refusal)) {
          return std::unexpected(std::string(kNoMemoryText));
        }
        return stand_in;
      }
      case NotShown::Why::unread: break;
    }
    return in_memory(OpenStatus::readonly, cause);
  };
  recover_interrupted_swap(file);
  // Nothing beside the store sets it aside: what blocks its log's names goes instead.
  set_aside_log_blockers(file);
  // The log holds saves of the store whatever other names it has, and no write of ours may reach
  // them: where it cannot become a file of its own (a full or read-only disk), the store is not
  // written, and read as it lies.
  if (auto owned = own_log_files(file); !owned) {
    std::fprintf(stderr, "store left in place: %s\n", owned.error().message.c_str());
    return left_in_place(cause_of(owned.error(), file));
  }

  const AtStoreName at = look_at_store_name(file);
  // The store lies where the link leads, on a disk that is not there now: it opens as it was at
  // a start once the disk is back, and nothing may take its name meanwhile.
  if (at == AtStoreName::out_of_reach) {
    std::fprintf(stderr, "store out of reach: %s\n", file.c_str());
    return in_memory(OpenStatus::readonly, TroubleCause::unreachable);
  }
  // Nothing saved yet: no words may say that a store was left as it was.
  const bool first_start = !holds_data(file);
  // The very first start: the store is made whole before it takes its name, so that a start that
  // cannot make one leaves nothing behind.
  if (at == AtStoreName::nothing) {
    if (auto made = put_fresh_store(file); !made) {
      std::fprintf(stderr, "no store made: %s\n", made.error().message.c_str());
      return in_memory(OpenStatus::readonly, TroubleCause::first_start);
    }
  }
  // A name that can never be a store (a loop, a FIFO, a folder...) would keep every start off
  // the disk: it is the file's own fault, like a file that is no database.
  if (at != AtStoreName::never_a_store) {
    auto conn = open_writable(file);
    // The name was looked at above; where nothing stood, the fresh store is there now.
    if (conn && at != AtStoreName::unknown) {
      if (auto version = schema_version(*conn)) {
        if (*version > kSchemaVersion) return in_memory(OpenStatus::too_new);
        if (*version > 0 && *version < kSchemaVersion) backup_before_upgrade(data_dir, file, *version);
      }
    }
    conn = migrated(std::move(conn));
    if (conn) return OpenedStore{std::move(*conn), OpenStatus::ok};
    // A full, read-only or failing disk, or a file another program holds, is no fault of the
    // file: it stays as it is, to open as it was once the trouble has passed.
    if (!file_at_fault(conn.error())) {
      std::fprintf(stderr, "store left in place: %s\n", conn.error().message.c_str());
      if (first_start) return in_memory(OpenStatus::readonly, TroubleCause::first_start);
      return left_in_place(cause_of(conn.error(), file));
    }
  }

  // What stands at the name goes aside only for a fresh store that is ready; where none can be
  // made, it stays as it is.
  if (auto replaced = put_fresh_store(file); !replaced) {
    std::fprintf(stderr, "unusable store left in place: %s\n", replaced.error().message.c_str());
    return in_memory(OpenStatus::readonly, cause_of(replaced.error(), file));
  }
  if (auto fresh = open_and_migrate(file)) return OpenedStore{std::move(*fresh), OpenStatus::broken};
  return in_memory(OpenStatus::readonly);
}

fs::path store_db_folder(const Connection& conn, const fs::path& fallback) {
  auto name = conn.filename();
  if (!name) return fallback;
  fs::path parent = fs::path(*name).parent_path();
  return parent.empty() ? fallback : parent;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  auto parts = [](const fs::path& p) {
    std::vector<fs::path> out;
    for (const auto& part : p.lexically_normal()) {
      if (!part.empty()) out.push_back(part);
    }
    return out;
  };
  return parts(a) == parts(b);
}

}  // namespace harvo::db
