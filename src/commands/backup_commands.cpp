#include <filesystem>
#include <mutex>
#include <optional>

#include "commands/command_table.hpp"
#include "error_text.hpp"
#include "commands/save_path.hpp"
#include "company/storage/backup_counts.hpp"
#include "db/backups.hpp"
#include "db/chosen_store_file.hpp"
#include "db/migrations.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/store_swap.hpp"

namespace harvo::commands {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeepAutoBackups = 10;
constexpr int kLastRestoreSuffix = 50;
// The check's answer for a file that cannot be read as a store, which the page words for the user.
constexpr std::string_view kNotOurs = "not_ours";

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// While the program runs on an in-memory stand-in (start-up found the store too new or could not
// write to it, or a restore could open no file again), the store's data is the file the stand-in
// stands for, not the empty stand-in. Read-only, and only when it is a store database at all.
db::Result<db::Connection> store_on_disk(const fs::path& folder) {
  auto conn = db::Connection::open(folder / "shift.db", db::OpenMode::read_only);
  if (!conn) return conn;
  auto version = conn->query_value<std::optional<std::int64_t>>("SELECT MAX(version) FROM schema_version");
  if (!version) return std::unexpected(version.error());
  if (!*version) return std::unexpected(Error::database("file is not a database"));
  return conn;
}

// A copy of the empty stand-in answered as a saved copy would leave the user believing the
// store's data is kept.
constexpr std::string_view kNoStoreToCopy =
    "店のデータのファイルを読めないため、控えを作れませんでした。";

Outcome<void> make_backup(startup::Db& db, startup::DataDir& data_dir, const std::string& path) {
  std::lock_guard lock(db.mutex);
  // As the database engine answers a folder it cannot make a file in: not a place for the copy.
  auto target = check_save_path(db, path, [](const Error&) { return std::string(kSaveThere); });
  if (!target) return std::unexpected(target.error());
  if (db.conn.filename()) return user_result(db::make_backup_file(db.conn, *target));
  auto disk = store_on_disk(startup::open_store_folder(db, data_dir.path));
  if (!disk) return refuse(kNoStoreToCopy);
  return user_result(db::make_backup_file(*disk, *target));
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
Outcome<db::BackupCheck> check_backup(const std::string& path) {
  return db::check_backup(path, company::company_backup_counts);
}

fs::path pre_restore_path(const fs::path& folder, const std::string& stamp) {
  fs::path p = db::auto_backup_path(folder, stamp + "-before-restore");
  for (int n = 2; n < kLastRestoreSuffix && exists_at(p); ++n) {
    p = db::auto_backup_path(folder, stamp + "-before-restore-" + std::to_string(n));
  }
  if (exists_at(p)) p = db::auto_backup_path(folder, stamp + "-before-restore-" + std::to_string(kLastRestoreSuffix));
  return p;
}

// The copy of what the restore is about to replace. While the open database is an in-memory
// stand-in, the real store data is the file on disk, so that file is what gets copied.
db::Result<void> copy_before_restore(db::Connection& open, const fs::path& folder, const fs::path& copy) {
  const fs::path target = folder / "shift.db";
  if (open.filename() || !exists_at(target)) return db::make_auto_backup_file(open, copy);
  if (auto disk = store_on_disk(folder)) {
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

// The chosen file's content, read into the new file beside the store, must pass the check there.
Outcome<void> copy_and_check(const db::ChosenStoreFile& chosen, files::PendingFile& incoming) {
  if (auto r = db::copy_store_file(chosen, incoming); !r) {
    // Content that the database engine cannot read with its log is no store of ours; a disk that
    // cannot take the copy is told as such.
    if (r.error().kind == Error::Kind::database) return refuse(kNotOurs);
    return std::unexpected(io_error_text(r.error()));
  }
  db::BackupCheck check = db::check_store_copy(incoming.path(), company::company_backup_counts);
  if (check.kind != "ok") return std::unexpected(check.kind);
  return {};
}

// What a chosen file holds is read once into a new file beside the store; the check, and then the
// swap, use that file alone, so a name changed meanwhile (by a sync client, say) can neither slip
// another file in nor hold the store's lock on a FIFO.
Outcome<void> restore_backup(startup::Db& db, startup::DataDir& data_dir, const std::string& path) {
  auto chosen = db::open_chosen_store_file(path);
  if (!chosen) return refuse(kNotOurs);

  std::lock_guard lock(db.mutex);
  const fs::path folder = startup::open_store_folder(db, data_dir.path);
  const fs::path target = folder / "shift.db";
  // The store's own file is no copy to restore from: it is answered as a chosen file that is not
  // there.
  if (files::identity_of(target) == chosen->file.identity()) {
    return std::unexpected(io_error_text(Error::from_errno(ENOENT)));
  }
  auto place = files::open_target(target);
  if (!place) return std::unexpected(io_error_text(place.error()));
  auto incoming = files::PendingFile::create(*place, db::kNewStoreMode);
  if (!incoming) return std::unexpected(io_error_text(incoming.error()));
  if (auto r = copy_and_check(*chosen, *incoming); !r) return r;

  const std::string stamp = db::backup_stamp(db.conn);
  const fs::path copy = pre_restore_path(folder, stamp);
  if (auto r = copy_before_restore(db.conn, folder, copy); !r) return std::unexpected(user_error_text(r.error()));

  // The migrated stand-in that start-up falls back on: should neither the restored file nor the
  // earlier one open again, the commands keep working on it as on any fallback, and
  // `startup_trouble` reports it as start-up's "readonly".
  auto placeholder = db::open_in_memory_migrated();
  if (!placeholder) return std::unexpected(user_error_text(placeholder.error()));
  db.conn = std::move(*placeholder);  // closes the store file
  db.stand_in_folder = folder;

  auto swapped = db::swap_in_db_file(target, *incoming);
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
  table.push_back({"make_backup", commands::bind(make_backup, DbInput{}, DataDirInput{}, Arg<std::string>{"path"})});
  table.push_back({"check_backup", commands::bind(check_backup, Arg<std::string>{"path"})});
  table.push_back({"list_auto_backups", commands::bind(list_auto_backups, DbInput{}, DataDirInput{})});
  table.push_back({"restore_backup", commands::bind(restore_backup, DbInput{}, DataDirInput{}, Arg<std::string>{"path"})});
  table.push_back({"backup_file_name", commands::bind(backup_file_name, DbInput{})});
}

}  // namespace harvo::commands
