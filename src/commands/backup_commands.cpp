#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>

#include "commands/command_table.hpp"
#include "error_text.hpp"
#include "commands/save_path.hpp"
#include "company/storage/backup_counts.hpp"
#include "db/backups.hpp"
#include "db/copy_number.hpp"
#include "db/migrations.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/store_import.hpp"
#include "db/store_swap.hpp"
#include "db/trouble_cause.hpp"
#include "files/folder.hpp"

namespace harvo::commands {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeepAutoBackups = 10;
constexpr int kLastRestoreSuffix = 50;
// The store's own file is no copy to restore from. The page calls a copy "保存したデータ".
constexpr std::string_view kOpenStoreItself =
    "選んだファイルは、いま使っている店のデータそのものです。前に保存したデータのファイルを選んでください。";
// A copy of the empty stand-in answered as a saved copy would leave the user believing the
// store's data is kept.
constexpr std::string_view kNoStoreToCopy =
    "店のデータのファイルを読めないため、控えを作れませんでした。";

Outcome<void> make_backup(startup::Db& db, startup::DataDir& data_dir, startup::StartupTrouble& trouble,
                          const std::string& path) {
  std::lock_guard lock(db.mutex);
  // As the database engine answers a folder it cannot make a file in: not a place for the copy,
  // unless it is one that cannot be reached now, which takes the copy once it is connected again.
  auto target = check_save_path(db, path, [](const Error& e) {
    return unreachable_place(e.sys_errno) ? save_error_text(e) : std::string(kSaveThere);
  });
  if (!target) return std::unexpected(target.error());
  const fs::path folder = startup::open_store_folder(db, data_dir.path);
  // The copy is written in the chosen place: what fails there is told as that place's, but for a
  // store whose own place cannot be reached now, which no other place for the copy mends.
  auto copied = [&](db::Connection& store) -> Outcome<void> {
    auto r = db::make_backup_file(store, *target);
    if (!r && unreachable_place(store.last_file_errno())) return refuse(kNoStoreToCopy);
    if (!r) return std::unexpected(save_error_text(r.error()));
    return {};
  };
  // A store shown as it lies is the store's data, read without a byte written beside it; only the
  // empty stand-in is no store to copy.
  if (db.conn.filename() || startup::store_shown_as_it_lies(db, trouble)) return copied(db.conn);
  auto disk = db::open_store_on_disk(folder);
  if (!disk) return refuse(kNoStoreToCopy);
  return copied(*disk);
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
  return user_result(db::list_auto_backups(startup::open_store_folder(db, data_dir.path)));
}

// The pre-restore copy of this minute takes the number after the highest one there, so that it
// orders as the newest even once pruning has freed lower numbers; past the last number it
// replaces the file of that number.
fs::path pre_restore_path(const fs::path& folder, const std::string& stamp) {
  const std::string label = stamp + "-before-restore";
  auto numbered = [&](int n) { return db::auto_backup_path(folder, db::numbered_name(label, n)); };
  int highest = 0;
  for (int n = 1; n <= kLastRestoreSuffix; ++n) {
    if (files::exists_at(numbered(n))) highest = n;
  }
  return numbered(std::min(highest + 1, kLastRestoreSuffix));
}

// The copy of what the restore is about to replace, written whole and flushed, to take its name
// once the restore may go on (db::PendingCopy): the open store's pages as they are, which the user
// waits for, not a compact copy built anew. While the open database is an in-memory stand-in, the
// real store data is the file on disk, so that file is what gets copied. A lock another program
// holds on it is waited for only within `waits`. A store put in place of one that could not serve,
// with nothing entered since, gets none (make_auto_backup_file): it holds nothing to come back, and
// its copy would push a copy of the shop's out of the keep.
db::Result<db::PendingCopy> copy_before_restore(db::Connection& open, const fs::path& folder, const fs::path& copy,
                                                db::LockWaits& waits) {
  const fs::path target = folder / "shift.db";
  if (open.filename() || !files::exists_at(target)) {
    db::waits_within(open, waits);
    auto made = db::prepare_auto_backup_file(open, copy, db::CopyForm::page_for_page);
    db::unbound(open);
    return made;
  }
  {
    auto disk = db::open_store_on_disk(folder, &waits);
    // A store that another program holds is told so at once, not copied byte for byte while it writes.
    if (!disk && db::held_elsewhere(disk.error())) return std::unexpected(disk.error());
    // Compact, so that a store SQLite cannot read whole fails here and is kept byte for byte below.
    if (disk) {
      if (auto r = db::prepare_auto_backup_file(*disk, copy, db::CopyForm::compact)) return r;
    }
  }
  // Not readable as a database: keep its bytes as they are, read once SQLite has let go of the
  // file (a descriptor of ours closed beside it would drop its locks).
  return db::prepare_auto_backup_bytes(target, copy);
}

// SQLite's mark of the commits of other connections to the open database: it changes with each,
// so two marks that differ tell that another program wrote in between. Nothing when it cannot be read.
std::optional<std::int64_t> commits_mark(db::Connection& open) {
  auto mark = open.query_value<std::int64_t>("PRAGMA data_version");
  return mark ? std::optional(*mark) : std::nullopt;
}

// Opens the restored file; a file newer than this program is not opened as a store database.
db::Result<db::Connection> reopen(const fs::path& target) {
  auto version = db::read_schema_version(target);
  if (version && *version > db::kSchemaVersion) return std::unexpected(Error::database("newer schema version"));
  return db::open_and_migrate(target);
}

// Another program holds the store's file (a backup or sync tool, a database viewer): the store is
// left as it was.
constexpr std::string_view kStoreHeldElsewhere =
    "店のデータが、いま別のソフトで開かれています。そのソフトを閉じてから、もう一度お試しください。";

// A failure of the restore's work in the store's place (the new store file, the copy before the
// restore, the swap, the opening) in the user's words. The user chose a file to read, not a place
// to save in: what a place refuses is the store's place, and a lock there is another program's.
std::string restore_error_text(const Error& e) {
  if (db::held_elsewhere(e)) return std::string(kStoreHeldElsewhere);
  // The store's place cannot be reached now, as every command tells it.
  if (unreachable_place(e.sys_errno)) return user_error_text(e);
  if (asks_for_another_place(e)) return store_place_refusal_text(e);
  return io_error_text(e);
}

// A copy of ours may be held by another program or lie on a slow or failing disk: the check and
// the restore say what happened and what to do, and never that it is no copy of ours.
constexpr std::string_view kChosenFileBusy =
    "選んだファイルを時間内に読み終えられませんでした。ほかのソフトで開いていれば閉じて、"
    "少し待ってから、もう一度お試しください。";
constexpr std::string_view kChosenFileUnreadable =
    "選んだファイルを読む途中で、ファイルを置いている場所から読めなくなりました。"
    "ファイルをこのパソコンにコピーしてから、もう一度お試しください。";
constexpr std::string_view kChosenFileUnreachable =
    "選んだファイルを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
    "その場所をつないでから、もう一度お試しください。";
constexpr std::string_view kChosenFileDenied =
    "選んだファイルを読む許可がありません。ファイルの持ち主に読めるようにしてもらうか、"
    "別のファイルを選んでください。";

// As the check answers the file (the page turns those words into its own texts), or what went
// wrong in the user's words.
std::string refusal_text(const db::Unimported& why) {
  switch (why.why) {
    case db::Unimported::Why::disk: return restore_error_text(why.error);
    case db::Unimported::Why::busy: return std::string(kChosenFileBusy);
    // In the words every command uses for a file that another program has open.
    case db::Unimported::Why::held: return io_error_text(Error::from_errno(EBUSY));
    // And for a file that is not there.
    case db::Unimported::Why::missing: return io_error_text(Error::from_errno(ENOENT));
    case db::Unimported::Why::unreadable: return std::string(kChosenFileUnreadable);
    case db::Unimported::Why::unreachable: return std::string(kChosenFileUnreachable);
    case db::Unimported::Why::denied: return std::string(kChosenFileDenied);
    case db::Unimported::Why::the_store: return std::string(kOpenStoreItself);
    case db::Unimported::Why::not_ours:
    case db::Unimported::Why::too_new: break;
  }
  return db::refusal_of(why).kind;
}

// A file holding company data is offered only when its document can be used. The check touches
// no store: a private copy that a file with its log needs goes in the data folder, or where that
// has no room, in the temporary folder. A copy of ours that cannot be read now is told in the
// restore's words, and the open store itself (under any name) as the restore refuses it.
Outcome<db::BackupCheck> check_backup(startup::DataDir& data_dir, const std::string& path) {
  auto check = db::check_backup(path, data_dir.path, company::company_backup_counts);
  if (!check) return std::unexpected(refusal_text(check.error()));
  return std::move(*check);
}

// The chosen file, judged, and the new store file beside the store that its rows are to fill. The
// file is judged before anything is made beside the store, so a file that is no store of ours is
// told as such wherever the store lies. The store's own file is none to restore from: the file
// opened is compared with what the store's name holds.
struct Chosen {
  db::OutsideStore file;
  db::IncomingStore incoming;
};

Outcome<Chosen> open_beside(const fs::path& path, const fs::path& target, db::LockWaits& waits) {
  auto file = db::OutsideStore::open(path, target.parent_path(), waits);
  if (!file) return std::unexpected(refusal_text(file.error()));
  if (file->identity() == files::identity_of(target)) return refuse(kOpenStoreItself);
  auto incoming = db::IncomingStore::create(target);
  if (!incoming) return std::unexpected(restore_error_text(incoming.error()));
  return Chosen{std::move(*file), std::move(*incoming)};
}

// The chosen file's rows, taken into the new store file (store_import.hpp), which must then pass
// the check there; that file, and nothing read from the chosen name afterwards, is what the swap
// puts in place. The chosen file is let go of here.
Outcome<void> import_rows(db::OutsideStore file, db::IncomingStore& incoming) {
  auto store = db::Connection::open(incoming.file().path(), db::OpenMode::read_write);
  if (!store) return std::unexpected(restore_error_text(store.error()));
  // The new file is flushed whole before it takes the store's name, and removed unfinished should
  // anything fail: it needs neither a journal on the disk nor a flush of each step.
  if (auto r = store->exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"); !r) {
    return std::unexpected(restore_error_text(r.error()));
  }
  // Most of the new file is written once its rows are in: it makes its way to the disk while the
  // indexes are built, and its flush before the swap waits for less.
  if (auto r = file.copy_into(*store, [&] { incoming.file().start_flush(); }); !r) {
    return std::unexpected(refusal_text(r.error()));
  }
  auto check = db::judge_store(*store, file.version(), company::company_backup_counts, file.deadline(),
                               [&] { return db::failed_read_of_store(*store); });
  if (!check) return std::unexpected(refusal_text(check.error()));
  if (check->kind != "ok") return std::unexpected(check->kind);
  return {};
}

// The chosen file's rows taken into the new store file while the copy of the store that the restore
// replaces is written, on a thread of its own (copy_before_restore): the two read and write files of
// their own, and the user waits for both. The copy keeps apart from the copies until the new store
// has passed, so that a restore refused writes none. Should another program have committed to the
// store meanwhile, the copy would fall short of what the swap replaces: it is taken again.
Outcome<db::PendingCopy> import_while_copying(db::OutsideStore file, db::IncomingStore& incoming, db::Connection& store,
                                              const fs::path& folder, const fs::path& copy, db::LockWaits& waits) {
  auto take_copy = [&] { return copy_before_restore(store, folder, copy, waits); };
  const std::optional<std::int64_t> mark = commits_mark(store);
  auto copying = std::async(std::launch::async, take_copy);
  auto imported = import_rows(std::move(file), incoming);
  auto copied = copying.get();
  if (!imported) return std::unexpected(imported.error());
  if (!copied) return std::unexpected(restore_error_text(copied.error()));
  if (mark && commits_mark(store) == mark) return std::move(*copied);
  { const db::PendingCopy short_of_the_store = std::move(*copied); }  // goes before the copy is taken again
  auto again = take_copy();
  if (!again) return std::unexpected(restore_error_text(again.error()));
  return std::move(*again);
}

Outcome<void> restore_backup(startup::Db& db, startup::DataDir& data_dir, const std::string& path) {
  std::lock_guard lock(db.mutex);
  // A store shown as it lies takes no write, and a restore would replace it: refused as any change
  // to it is, before anything is read or made.
  if (std::optional<Error> refused = db.conn.write_refusal()) return std::unexpected(user_error_text(*refused));
  const fs::path folder = startup::open_store_folder(db, data_dir.path);
  const fs::path target = folder / "shift.db";
  // Other programs' locks, on the chosen file and on the store alike, are waited for a few seconds
  // in all for the whole restore, not for each file it reads.
  db::LockWaits waits;
  auto chosen = open_beside(path, target, waits);
  if (!chosen) return std::unexpected(chosen.error());
  std::optional<db::IncomingStore> incoming(std::move(chosen->incoming));

  const std::string stamp = db::backup_stamp(db.conn);
  const fs::path copy = pre_restore_path(folder, stamp);
  auto kept = import_while_copying(std::move(chosen->file), *incoming, db.conn, folder, copy, waits);
  if (!kept) return std::unexpected(kept.error());
  if (auto r = kept->put_in_place(); !r) return std::unexpected(restore_error_text(r.error()));

  // The migrated stand-in that start-up falls back on: should neither the restored file nor the
  // earlier one open again, the commands keep working on it as on any fallback, and
  // `startup_trouble` reports it as start-up's "readonly".
  auto placeholder = db::open_in_memory_migrated();
  if (!placeholder) return std::unexpected(restore_error_text(placeholder.error()));
  db.conn = std::move(*placeholder);  // closes the store file
  db.stand_in_folder = folder;

  auto swapped = db::swap_in_db_file(target, incoming->file(), waits);
  // The new file's descriptor goes before SQLite opens the file under the store's name: closed
  // later, it would drop the store's locks.
  incoming.reset();
  auto restored = reopen(target);
  if (!restored) {
    // A failed put-back (or none, of a replacement that held nothing) shows in the reopen below,
    // which then answers with its own error.
    (void)db::replace_db_file(target, copy);
    auto previous = reopen(target);
    if (!previous) return std::unexpected(restore_error_text(db::told_why_unwritable(previous.error(), target)));
    db.conn = std::move(*previous);
    return std::unexpected(restore_error_text(db::told_why_unwritable(restored.error(), target)));
  }
  db.conn = std::move(*restored);
  if (!swapped) return std::unexpected(restore_error_text(swapped.error()));
  db.store_restored = true;

  // The store is restored and open: nothing after this may answer otherwise. The store list's
  // name follows the shop name where the registry can be written now (another program may hold
  // it), and start-up writes it again at every start.
  if (auto name = db.conn.query_value<std::string>("SELECT name FROM store WHERE id = 1")) {
    (void)db::rename_current_profile(db.data_dir, *name);
  }
  db::prune_auto_backups(folder, kKeepAutoBackups, copy, stamp);
  return {};
}

}  // namespace

void add_backup_commands(std::vector<Command>& table) {
  table.push_back({"make_backup", commands::bind(make_backup, DbInput{}, DataDirInput{}, TroubleInput{}, Arg<std::string>{"path"})});
  table.push_back({"check_backup", commands::bind(check_backup, DataDirInput{}, Arg<std::string>{"path"})});
  table.push_back({"list_auto_backups", commands::bind(list_auto_backups, DbInput{}, DataDirInput{})});
  table.push_back({"restore_backup", commands::bind(restore_backup, DbInput{}, DataDirInput{}, Arg<std::string>{"path"})});
  table.push_back({"backup_file_name", commands::bind(backup_file_name, DbInput{})});
}

}  // namespace harvo::commands
