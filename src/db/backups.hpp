#pragma once

// Whole-database copies (".hrvbk" files): the local time stamp, writing a copy safely, the names
// and pruning of automatic copies, listing them, and inspecting a file before it is restored.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/connection.hpp"
#include "db/log_files.hpp"
#include "db/store_import.hpp"
#include "files/pending_file.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace harvo::db {

// One automatic copy as the backup list shows it.
struct BackupEntry {
  std::string path;
  std::string made_at;
  std::uint64_t bytes = 0;
  bool is_auto = true;
};
void write(json::Writer& w, const BackupEntry& e);

// What a file offered for restoring holds.
struct BackupCheck {
  std::string kind;  // "ok", "too_new" or "not_ours"
  std::optional<std::int64_t> version;
  std::optional<std::int64_t> staff;
  std::optional<std::int64_t> shifts;
};
void write(json::Writer& w, const BackupCheck& c);

// Local time as YYYY-MM-DD_HHMM, read through SQLite; "unknown" when that fails.
std::string backup_stamp_now();
std::string backup_stamp(Connection& conn);
// The daily label: the date part of a stamp (all of it when it has no "_") followed by "_0000".
std::string daily_label(const std::string& stamp);

// <folder>/backup/auto-<label>.hrvbk
std::filesystem::path auto_backup_path(const std::filesystem::path& store_folder, const std::string& label);

// Writes a complete, compact copy of the open database to `target`, through a new file beside it
// that is flushed to the disk before it takes the target's name (files/pending_file.hpp); on
// failure the target is untouched and nothing is left beside it. The database engine writes the
// copy (`VACUUM INTO`), standing alone with no log of its own, straight into that new file, which
// lies in a scratch folder of its own in the target's folder (with the journal the engine keeps
// while it writes): every byte is written once, on the target's disk, and the copy needs room
// nowhere else, neither in the store's folder nor in the system's temporary folder. The target's
// folder was opened before: a path the user chose is written where it pointed when it was
// checked, or not at all. The engine reaches the new file, and every file it keeps beside it,
// through the scratch folder as it was opened (held_folder_vfs.hpp), so nothing another user does
// to names in the target's folder sends any of it elsewhere, and the target's folder may lie as
// deep as the system allows.
Result<void> make_backup_file(Connection& conn, const files::Target& target);

// An automatic copy to `path` (from auto_backup_path): as make_backup_file, after making the
// store folder's "backup" folder when it is missing; the store folder is the one above it. Of a
// store that took the place of one that could not serve, with nothing entered since
// (replacement_store.hpp), no copy is made, and none is missed.
Result<void> make_auto_backup_file(Connection& conn, const std::filesystem::path& path);
// The same for a store file that cannot be read as a database: its bytes, as they are.
Result<void> copy_auto_backup_file(const std::filesystem::path& source, const std::filesystem::path& path);

// An automatic copy written whole and flushed beside its name, waiting for it: put_in_place gives
// it the name, and a copy never put there goes. One that was not needed (make_auto_backup_file)
// holds no file, and putting it in place does nothing.
class PendingCopy {
 public:
  PendingCopy() = default;
  PendingCopy(std::unique_ptr<files::Target> target, files::PendingFile file)
      : target_(std::move(target)), file_(std::move(file)) {}
  Result<void> put_in_place() { return file_ ? file_->put_in_place() : Result<void>(); }

 private:
  std::unique_ptr<files::Target> target_;  // the file refers to it
  std::optional<files::PendingFile> file_;
};

// How an automatic copy is written. Compact, as make_backup_file writes one, every table and index
// built anew; or page for page (copy_pages.hpp), each page of the store read and written once, free
// ones too: a fraction of that work, for the copy a restore keeps of the store it replaces while the
// user waits. Such a copy is left in rollback mode, as a compact one is, so that it stands alone: a
// store keeps its log mode in its first page, and SQLite would make a log beside a copy in that mode
// wherever it is read. A page whose content is damaged is copied as it is, where a compact copy fails.
enum class CopyForm { compact, page_for_page };

// make_auto_backup_file short of its last step, in either form: for a caller that gives the copy
// its name only once more of its work has passed.
Result<PendingCopy> prepare_auto_backup_file(Connection& conn, const std::filesystem::path& path, CopyForm form);
// copy_auto_backup_file short of its last step.
Result<PendingCopy> prepare_auto_backup_bytes(const std::filesystem::path& source, const std::filesystem::path& path);

// Removes what copies killed part-way left in the store folder and its "backup" folder: their
// new files and the journals beside them, and their scratch folders with everything in them; never
// what a running program may still write (files/pending_file.hpp: remove_left_behind, and
// files/scratch_folder.hpp), nor a file this process has open, as `open_here` lists them.
void remove_unfinished_copies(const std::filesystem::path& store_folder, const files::OpenFiles& open_here);

// Keeps the newest `keep` plain automatic copies, 5 "-before-restore" and 3 "-before-update"
// copies of the store folder's "backup" folder among those stamped `now` (the caller's stamp, as
// backup_stamp reads it) or earlier, and always `just_made`, the copy the caller has just made
// there. Copies stamped later than `now` (a clock set back, a data folder from a PC whose clock ran
// ahead) are left alone and count toward no group, so that they push out none of the copies made
// now. A label without a readable stamp, and every label when `now` is none, counts as earlier.
// Never fails.
void prune_auto_backups(const std::filesystem::path& store_folder, std::size_t keep,
                        const std::filesystem::path& just_made, std::string_view now);

// An automatic copy's entry, or nothing for any other folder entry.
std::optional<BackupEntry> parse_auto_backup_entry(const std::filesystem::directory_entry& entry);

// The automatic copies in <folder>/backup, newest first: by label, and copies of one minute that
// share a label by their number (copy_number.hpp), read as a number. Empty when there is no such
// folder yet; a folder that is there but cannot be read is an error, never a list of no copies.
Result<std::vector<BackupEntry>> list_auto_backups(const std::filesystem::path& store_folder);

// Counts of a file holding company data (people, duties), or nothing when that data cannot be
// loaded, every text of it read under the bound given. Supplied by company mode.
using CompanyBackupCounts =
    std::function<std::optional<std::pair<std::int64_t, std::int64_t>>(Connection&, const json::Bound&)>;

// Inspects a chosen file and changes nothing of it or beside it (one that another program has open
// is read under that program's locks, as its own readers are). It is opened as a restore opens it
// (store_import.hpp, with its private copies in `scratch_parent`) and counted as it lies: a file
// that is no store of ours, or is damaged, is "not_ours", one of a newer version "too_new". A file
// that cannot be judged now is refused as the restore refuses it: held by another program (held),
// not read in time (busy), on a disk that fails (unreadable), not the user's to read (denied), not
// there (missing), or with no room for its private copy (disk). A file this process has open (the store itself, under
// any name) is refused as the_store before anything of it is read.
Imported<BackupCheck> check_backup(const std::filesystem::path& path, const std::filesystem::path& scratch_parent,
                                   const CompanyBackupCounts& company = nullptr);
// Whether a read of the store being judged failed on its disk, and how that is told; nothing when
// no read of it has.
using FailedRead = std::function<std::optional<Unimported>()>;
// What a store of `version` (a chosen file, or a store made from one) holds, as check_backup
// answers it; "not_ours" when its company document cannot be used; busy when the answer came only
// after `deadline`; what `failed_read` tells when a read of it failed on its disk, so that no
// count is left unknown and no document unusable by a disk.
Imported<BackupCheck> judge_store(Connection& store, std::int64_t version, const CompanyBackupCounts& company,
                                  const Deadline& deadline, const FailedRead& failed_read);
// check_backup's answer for a file that is not ours or too new.
BackupCheck refusal_of(const Unimported& why);

}  // namespace harvo::db
