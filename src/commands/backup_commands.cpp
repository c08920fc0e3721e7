#include <filesystem>
#include <mutex>

#include "commands/command_table.hpp"
#include "error_text.hpp"
#include "commands/save_path.hpp"
#include "company/storage/backup_counts.hpp"
#include "db/backups.hpp"
#include "db/migrations.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/store_swap.hpp"

namespace harvo::commands {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeepAutoBackups = 10;
constexpr int kLastRestoreSuffix = 50;

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

Outcome<void> make_backup(startup::Db& db, const std::string& path) {
  std::lock_guard lock(db.mutex);
  // As the database engine answers a folder it cannot make a file in: not a place for the copy.
  auto target = check_save_path(db, path, [](const Error&) { return std::string(kSaveThere); });
  if (!target) return std::unexpected(target.error());
  if (auto r = db::make_backup_file(db.conn, *target); !r) return std::unexpected(user_error_text(r.error()));
  return {};
}

Outcome<std::string> backup_file_name(startup::Db& db) {
  std::string stamp;
  {
    std::lock_guard lock(db.mutex);
    stamp = db::backup_stamp(db.conn);
  }
  return "ハルボ-" + stamp + ".hrvbk";
}

Outcome<std::vector<db::BackupEntry>> list_auto_backups(startup::Db& db, startup::DataDir& data_dir) {
  std::lock_guard lock(db.mutex);
  return db::list_auto_backups(startup::open_store_folder(db, data_dir.path));
}

// A file holding company data is offered only when its document can be used.
db::BackupCheck inspect_backup(const fs::path& path) { return db::check_backup(path, company::company_backup_counts); }

Outcome<db::BackupCheck> check_backup(const std::string& path) { return inspect_backup(path); }

fs::path pre_restore_path(const fs::path& folder, const std::string& stamp) {
  fs::path p = db::auto_backup_path(folder, stamp + "-before-restore");
  for (int n = 2; n < kLastRestoreSuffix && exists_at(p); ++n) {
    p = db::auto_backup_path(folder, stamp + "-before-restore-" + std::to_string(n));
  }
  if (exists_at(p)) p = db::auto_backup_path(folder, stamp + "-before-restore-" + std::to_string(kLastRestoreSuffix));
  return p;
}

// The copy of what the restore is about to replace. While the open database is an in-memory
// fallback, the real store data is the file on disk, so that file is what gets copied.
db::Result<void> copy_before_restore(db::Connection& open, const fs::path& target, const fs::path& copy) {
  if (open.filename() || !exists_at(target)) return db::make_auto_backup_file(open, copy);
  if (auto disk = db::Connection::open(target, db::OpenMode::read_only)) {
    if (auto r = db::make_auto_backup_file(*disk, copy)) return r;
  }
  // Not readable as a database: keep its bytes as they are.
  return db::copy_auto_backup_file(target, copy);
}

// Opens the restored file; a file newer than this program is not opened as a store database.
db::Result<db::Connection> reopen(const fs::path& target) {
  auto version = db::read_schema_version(target);
  if (version && *version > db::kSchemaVersion) return std::unexpected(Error::database("newer schema version"));
  return db::open_and_migrate(target);
}

Outcome<void> restore_backup(startup::Db& db, startup::DataDir& data_dir, const std::string& path) {
  db::BackupCheck check = inspect_backup(path);
  if (check.kind != "ok") return std::unexpected(check.kind);

  std::lock_guard lock(db.mutex);
  const fs::path folder = startup::open_store_folder(db, data_dir.path);
  const std::string stamp = db::backup_stamp(db.conn);
  const fs::path copy = pre_restore_path(folder, stamp);
  const fs::path target = folder / "shift.db";
  if (auto r = copy_before_restore(db.conn, target, copy); !r) return std::unexpected(user_error_text(r.error()));

  // The migrated stand-in that start-up falls back on: should neither the restored file nor the
  // earlier one open again, the commands keep working on it as on any fallback, and
  // `startup_trouble` reports it as start-up's "readonly".
  auto placeholder = db::open_in_memory_migrated();
  if (!placeholder) return std::unexpected(user_error_text(placeholder.error()));
  db.conn = std::move(*placeholder);  // closes the store file
  db.stand_in_folder = folder;

  auto swapped = db::replace_db_file(target, path);
  auto restored = reopen(target);
  if (!restored) {
    // A failed put-back shows in the reopen below, which then answers with its own error.
    (void)db::replace_db_file(target, copy);
    auto previous = reopen(target);
    if (!previous) return std::unexpected(user_error_text(previous.error()));
    db.conn = std::move(*previous);
    return std::unexpected(user_error_text(restored.error()));
  }
  db.conn = std::move(*restored);
  if (!swapped) return std::unexpected(io_error_text(swapped.error()));

  if (auto name = db.conn.query_value<std::string>("SELECT name FROM store WHERE id = 1")) {
    if (auto r = db::rename_current_profile(db.data_dir, *name); !r) return std::unexpected(user_error_text(r.error()));
  }
  db::prune_auto_backups(folder, kKeepAutoBackups);
  return {};
}

}  // namespace

void add_backup_commands(std::vector<Command>& table) {
  table.push_back({"make_backup", commands::bind(make_backup, DbInput{}, Arg<std::string>{"path"})});
  table.push_back({"check_backup", commands::bind(check_backup, Arg<std::string>{"path"})});
  table.push_back({"list_auto_backups", commands::bind(list_auto_backups, DbInput{}, DataDirInput{})});
  table.push_back({"restore_backup", commands::bind(restore_backup, DbInput{}, DataDirInput{}, Arg<std::string>{"path"})});
  table.push_back({"backup_file_name", commands::bind(backup_file_name, DbInput{})});
}

}  // namespace harvo::commands
