#include "db/store_import.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "db/attach_file.hpp"
#include "db/held_file.hpp"
#include "db/log_files.hpp"
#include "db/private_copy.hpp"
#include "files/read_file.hpp"
#include "files/target.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

// Whether the file says it keeps a write-ahead log; a file whose first bytes cannot be read lies on
// a disk that fails.
Imported<bool> keeps_a_log(const files::ReadFile& file) {
  unsigned char versions[2] = {0, 0};
  const ssize_t got = ::pread(file.fd(), versions, sizeof versions, 18);
  if (got < 0) return std::unexpected(unread_source(errno));
  // The header's write and read versions are 2 for a file in write-ahead-log mode.
  return got == sizeof versions && (versions[0] == 2 || versions[1] == 2);
}

}  // namespace

Imported<OutsideStore> OutsideStore::open(const fs::path& path, const fs::path& scratch_parent, LockWaits& waits) {
  // The least span covers opening the file and its schema; the limit grows as what is read
  // becomes known: a private copy's bytes, then the pages in use and the log, then the documents.
  auto deadline = std::make_unique<Deadline>(Deadline::after(import_time_limit({})));
  auto bounds = std::make_unique<WorkBounds>(WorkBounds{*deadline, waits});
  // The chosen file's folder, opened once (a link at the file's name is followed to the file it
  // leads to): the file, its log and the log's index are reached through it from here on, by SQLite
  // too (held_folder_vfs.hpp), whatever becomes of the names above it and however long its path.
  // A folder that the user may not enter, or whose disk fails, keeps the file from being read as
  // the file itself would; a link that is not followed (another user's, in a shared folder that
  // everyone may write in) is refused as the system refuses to follow it: not the user's to read.
  auto chosen = files::open_chosen_target(path);
  if (!chosen && files::is_refused_target(chosen.error())) return std::unexpected(because(Unimported::Why::denied));
  if (!chosen) return std::unexpected(refused_opening(chosen.error().sys_errno, Reading{*bounds, path}));
  files::Folder folder = std::move(chosen->folder);
  const fs::path held = folder.path_of(chosen->name);
  // Asked before a descriptor of ours holds the file below, which would count as this process
  // having it open.
  const bool open_in_a_program = in_use_by_a_program(folder, chosen->name);
  // Opened once, and kept open until SQLite has let go of it: closing a descriptor of a file drops
  // every lock this process holds on it, SQLite's too. A file this process has open already is
  // never opened beside it (files::ReadFile): that is the store itself, under whatever name. A copy
  // of ours that cannot be opened now (not the user's to read, on a disk that fails) is told so,
  // never as no copy of ours; what is no plain file is none. SQLite follows no link at a name it
  // opens, so neither is one followed here: what it reads is what was opened.
  auto opened = files::ReadFile::open_in(folder, chosen->name);
  if (!opened && files::held_by_this_process(opened.error())) {
    return std::unexpected(because(Unimported::Why::the_store));
  }
  if (!opened) return std::unexpected(refused_opening(opened.error().sys_errno, Reading{*bounds, held}));
  const files::Identity identity = opened->identity();
  const std::uint64_t file_bytes = data_bytes(*opened);
  // SQLite reads a file's log only through the log's index beside it, which it makes where there
  // is none, and clears and rebuilds where no program uses it; on a disk it cannot write, it
  // cannot read the file at all. A file that a program has open is read where it lies, under
  // SQLite's locks. Otherwise nobody writes the file, and a private copy of it and its log is one
  // state of it, read with nothing made or changed beside it (held_file.hpp).
  auto kept = keeps_a_log(*opened);
  if (!kept) return std::unexpected(kept.error());
  const bool logged = *kept;
  // A link at the log's name is no log of this file (it may lead to another file's log, whose rows
  // would be read as this file's): SQLite cannot open it and so cannot read the file, which is told
  // so here too.
  auto log = files::ReadFile::open_in(folder, chosen->name + std::string(kLogEnding));
  if (!log && files::held_by_this_process(log.error())) return std::unexpected(because(Unimported::Why::the_store));
  const std::uint64_t log_bytes = log ? data_bytes(*log) : 0;
  SourceFiles chosen_files{std::move(*opened), std::move(log)};
  fs::path source = held;
  std::optional<files::ScratchFolder> scratch;
  std::optional<SourceFiles> copy_files;
  if (logged && !open_in_a_program) {
    deadline->extend_by(span_for({file_bytes + log_bytes, 0}));
    auto copied = private_copy(chosen_files, scratch_parent, *deadline);
    if (!copied) return std::unexpected(copied.error());
    scratch.emplace(std::move(copied->scratch));
    copy_files.emplace(std::move(copied->files));
    source = scratch->path() / kPrivateCopyName;
  }
  SourceFiles& source_files = copy_files ? *copy_files : chosen_files;
  const Reading reading{*bounds, source, scratch.has_value(), &source_files};
  // The file is attached to a connection of its own, so that the store being filled can be
  // attached beside it later, written while the file is only read.
  auto file = Connection::open_memory_attaching();
  if (!file) return std::unexpected(refused_by_file(file.error(), reading));
  limit_to_store_needs(*file);
  if (auto r = attach_file(*file, reading); !r) return std::unexpected(r.error());
  // One read from here on: what is judged and counted is one state of the file.
  if (auto r = file->exec("PRAGMA temp_store = MEMORY; BEGIN"); !r) {
    return std::unexpected(refused_by_file(r.error(), reading));
  }
  // A log that no valid index covers is read whole, up to its last frame, when the read begins.
  auto in_use = bytes_in_use(*file, reading);
  if (!in_use) return std::unexpected(in_use.error());
  deadline->extend_by(span_for({*in_use + log_bytes, 0}));
  auto judged = judge(*file, reading);
  if (!judged) return std::unexpected(judged.error());
  auto documents = document_bytes(*file, *judged, reading);
  if (!documents) return std::unexpected(documents.error());
  deadline->extend_by(span_for({0, *documents}));
  return OutsideStore(std::move(folder), std::move(scratch), std::move(source_files), std::move(source),
                      std::move(deadline), std::move(bounds), std::move(*file), *judged, identity);
}

std::optional<Unimported> OutsideStore::failed_read() { return harvo::db::failed_read(conn_, reading()); }

}  // namespace harvo::db
