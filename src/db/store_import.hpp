#pragma once

// A store file from elsewhere (a copy the user chose, often handed over by another shop or a head
// office, in a folder that others may change at any moment) is read as data, never as code: its
// rows go into a new store that our own migrations made at the file's version, which they then
// bring up to date. So our keys, checks, foreign keys with their actions, defaults and indexes
// hold for everything taken from it, and nothing the file defines (a trigger, a view, a column's
// default, a clause of a table) ever runs in or governs the store.
//
// The file is attached read-only to a private connection and read through SQLite with its log and
// under SQLite's locks, so what is judged and taken is one whole state of it even while another
// program writes it. Before SQLite parses its schema, the connection's limits are set to what a
// store of ours needs, and the schema is loaded under a small budget of work (attach_file.hpp): a
// schema built to cost time or memory is refused at once. Every statement on the file, and on the
// store being filled, runs under one time limit that starts when the file is opened and grows with
// what is read of it (read_cost.hpp). A lock another program holds on it is waited for only within
// the command's few seconds (time_limit.hpp).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "db/connection.hpp"
#include "db/id_counters.hpp"
#include "db/import_failure.hpp"
#include "db/read_cost.hpp"
#include "db/store_judge.hpp"
#include "db/time_limit.hpp"
#include "files/folder.hpp"
#include "files/scratch_folder.hpp"

namespace harvo::db {

// The last steps of judging a file, at which tests let the time limit pass (db/step_hook.hpp): a
// limit that falls there is told as any other.
enum class JudgeStep {
  read_back,         // the store made from the file is read as the store's commands read it
  counted,           // what a store holds is counted (backups.hpp)
  company_document,  // its company document is read and used
};

class OutsideStore {
 public:
  // Opens the file (and the log beside it) read-only and starts a read of it that lasts as long
  // as this object, until the rows are taken; the time limit starts here, with the least span, and
  // grows as what is in use becomes known. The schema is judged through SQLite's parsed
  // view of it before anything of it runs: anything there but tables and indexes of a store of ours
  // at its version (and SQLite's own) makes the file "not_ours", and so do other columns, a missing
  // table, and damage that SQLite's quick check sees.
  // The file's folder is opened once, and the file, its log and the log's index are reached
  // through it, by SQLite too, so a path as long as the system takes is read, and one state of
  // what that folder holds. A file in write-ahead-log mode that no program has open (held_file.hpp)
  // is read from a private copy of it and its log, made in a scratch folder in `scratch_parent` (a
  // folder of the program's own), or in the system's temporary folder when that one has no room or
  // cannot be written, so that nothing is added or changed beside the chosen file on any disk
  // (private_copy.hpp). A lock another program holds is waited for only while `waits`, the
  // command's, leave room; they must outlive this object.
  // A file that this process has open already (the store, its log or the log's index, under any
  // name) is refused as Why::the_store before a byte of it is read.
  static Imported<OutsideStore> open(const std::filesystem::path& path, const std::filesystem::path& scratch_parent,
                                     LockWaits& waits);

  std::int64_t version() const { return judged_.version; }
  // Which file the chosen name stood for when it was opened.
  files::Identity identity() const { return identity_; }
  const Deadline& deadline() const { return *deadline_; }

  // The file's connection, for reads that judge what it holds (its counts, its company document).
  Connection& connection() { return conn_; }
  // Whether a read of the file (or of its private copy) on that connection failed on its disk, and
  // how that is told; a read that failed so may fail a query in words of damage or none at all.
  std::optional<Unimported> failed_read();

  // Makes `into`, an empty database file opened for this, a store of ours holding the file's rows:
  // made by our migrations at the file's version, its seed rows replaced by the file's rows
  // (column by column, by name), our indexes built after them, the file's id counters carried
  // over where they are sane, every foreign key checked, then migrated to the current version and
  // read as the store commands read it. Rows our rules refuse make the file "not_ours"; a failure
  // to write `into` is Why::disk. Foreign keys are on in `into` afterwards, and the time limit no
  // longer bounds it. `rows_written` is called once the rows are in `into`'s file, before the
  // indexes are built: the caller may start the file's bytes on their way to the disk meanwhile.
  Imported<void> copy_into(Connection& into, const std::function<void()>& rows_written = {});

 private:
  OutsideStore(files::Folder folder, std::optional<files::ScratchFolder> scratch, SourceFiles source_files,
               std::filesystem::path source, std::unique_ptr<Deadline> deadline, std::unique_ptr<WorkBounds> bounds,
               Connection conn, const Judged& judged, files::Identity identity)
      : folder_(std::move(folder)),
        scratch_(std::move(scratch)),
        source_files_(std::move(source_files)),
        source_(std::move(source)),
        deadline_(std::move(deadline)),
        bounds_(std::move(bounds)),
        conn_(std::move(conn)),
        judged_(judged),
        identity_(identity) {}

  Reading reading() const { return Reading{*bounds_, source_, scratch_.has_value(), &source_files_}; }

  // The file's rows into the store at `into_path`, attached to the file's connection, all from
  // one state of the file that is judged; its id counters.
  Imported<Counters> take_rows(const std::string& into_path);

  // The chosen file's folder, which the connection reaches the file through (when it reads it where
  // it lies), and the private copy read, if any: both go after the connection.
  files::Folder folder_;
  std::optional<files::ScratchFolder> scratch_;
  // What the connection reads, opened before it: they go after the connection, and before the
  // scratch folder that may hold them.
  SourceFiles source_files_;
  // The file the connection reads: the chosen one through its folder, or the private copy.
  std::filesystem::path source_;
  // The connection's handlers point at these, so they stay in one place while this object moves.
  std::unique_ptr<Deadline> deadline_;
  std::unique_ptr<WorkBounds> bounds_;
  Connection conn_;
  Judged judged_;
  files::Identity identity_;
};

}  // namespace harvo::db
