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
// store of ours needs, and the schema is loaded under a small budget of work: a schema built to
// cost time or memory is refused at once. Every statement on the file, and on the store being
// filled, runs under one time limit that starts when the file is opened and grows with what is read
// of it (its pages in use, its log, the documents read whole), never with its size on the disk. A
// lock another program holds on it is waited for a few seconds at most (time_limit.hpp).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/connection.hpp"
#include "db/store_shape.hpp"
#include "db/time_limit.hpp"
#include "files/folder.hpp"
#include "files/read_file.hpp"
#include "files/scratch_folder.hpp"

namespace harvo::db {

// Why a file was not taken.
struct Unimported {
  enum class Why {
    not_ours,    // not a store of ours, damaged, or refused by our rules
    too_new,     // a store of a newer schema version than this program's
    disk,        // the database being filled could not be written: `error` says why
    busy,        // not read within the time limit
    held,        // held by another program past the few seconds a command waits for it
    unreadable,  // the disk that holds it failed while it was read
    denied,      // the user may not read it
    the_store,   // the store this program has open (or one of its log files), under any name
  };
  Why why = Why::not_ours;
  std::int64_t version = 0;  // with too_new
  Error error;               // with disk
};
template <class T>
using Imported = Expected<T, Unimported>;

// Removes the private copies that a check or a restore cut short by a kill left in the system's
// temporary folder, never one that a running program of ours reads (files/scratch_folder.hpp).
void remove_private_copies_left();

// What a file from elsewhere makes a command read, and so the time the command may spend on it.
struct ReadCost {
  std::uint64_t bytes = 0;           // read once or more: pages in use, the log, a private copy
  std::uint64_t document_bytes = 0;  // the documents within them that are read whole and judged
};
std::chrono::milliseconds import_time_limit(const ReadCost& cost);
// Tests shorten the least limit, which a file of no size has, so that a file built to take long
// is given up in a moment.
void set_least_import_time_limit(std::chrono::milliseconds least);

// A file as it was judged: its version, the shape of a store of ours at it, and SQLite's mark of
// the file's state at that moment.
struct Judged {
  std::int64_t version = 0;
  const StoreShape* shape = nullptr;
  std::int64_t state = 0;
};

// The id counters of a file's tables, by table name.
using Counters = std::vector<std::pair<std::string, std::int64_t>>;

// The last steps of judging a file, at which tests let the time limit pass (db/step_hook.hpp): a
// limit that falls there is told as any other.
enum class JudgeStep {
  read_back,         // the store made from the file is read as the store's commands read it
  counted,           // what a store holds is counted (backups.hpp)
  company_document,  // its company document is read and used
};

// Whether a read of `store`, a store of ours made from a file, failed on the disk that holds it
// (Why::disk, in the words SQLite gives such a read), and nothing when none has.
std::optional<Unimported> failed_read_of_store(const Connection& store);

// A file that SQLite reads and the log beside it (or why the log could not be opened: not_found
// when there is none), each opened once before SQLite opens them and closed only after SQLite has
// let go: closing a descriptor of a file drops every lock this process holds on it, SQLite's too.
// A read of the file's bytes besides SQLite's goes through these.
struct SourceFiles {
  files::ReadFile file;
  Expected<files::ReadFile, Error> log;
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
  // what that folder holds. A file in write-ahead-log mode that no program has open (no program
  // holds its log's index) is read from a private copy of it and its log, made in a scratch
  // folder in `scratch_parent` (a folder of the program's own), or in the system's temporary
  // folder when that one has no room or cannot be written, so that nothing is added or changed
  // beside the chosen file on any disk.
  // A file that this process has open already (the store, its log or the log's index, under any
  // name) is refused as Why::the_store before a byte of it is read.
  static Imported<OutsideStore> open(const std::filesystem::path& path, const std::filesystem::path& scratch_parent);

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
  // longer bounds it.
  Imported<void> copy_into(Connection& into);

 private:
  OutsideStore(files::Folder folder, std::optional<files::ScratchFolder> scratch, SourceFiles source_files,
               std::filesystem::path source, Connection conn, std::unique_ptr<Deadline> deadline, const Judged& judged,
               files::Identity identity)
      : folder_(std::move(folder)),
        scratch_(std::move(scratch)),
        source_files_(std::move(source_files)),
        source_(std::move(source)),
        deadline_(std::move(deadline)),
        conn_(std::move(conn)),
        judged_(judged),
        identity_(identity) {}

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
  // The connection's handlers point at it, so it stays in one place while this object moves.
  std::unique_ptr<Deadline> deadline_;
  Connection conn_;
  Judged judged_;
  files::Identity identity_;
};

}  // namespace harvo::db
