#pragma once

// Why a store file from elsewhere was not taken, and whose fault a failure on the way is: the file
// (no store of ours, or damaged), its disk, the user's rights, another program's lock, the time
// limit, or our own disk, where the store being filled or a private copy lies. SQLite tells a read
// that a disk failed in the words of damage, or not at all where the read answered when tried
// again; the file it read remembers the disk's answer, and that is asked first.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "db/connection.hpp"
#include "db/time_limit.hpp"
#include "files/read_file.hpp"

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
    unreachable, // its place cannot be reached now (a network share whose connection dropped)
    denied,      // the user may not read it
    missing,     // nothing at its name, or no folder on its way: gone, or not there yet
    the_store,   // the store this program has open (or one of its log files), under any name
  };
  Why why = Why::not_ours;
  std::int64_t version = 0;  // with too_new
  Error error;               // with disk
};
template <class T>
using Imported = Expected<T, Unimported>;

inline Unimported not_ours() { return {}; }
inline Unimported because(Unimported::Why why) { return Unimported{why, 0, {}}; }
// A failure of ours: the disk (or memory) where the store being filled, or a private copy, lies.
inline Unimported ours_failed(const Error& error) { return Unimported{Unimported::Why::disk, 0, error}; }

// A file that SQLite reads and the log beside it (or why the log could not be opened: not_found
// when there is none), each opened once before SQLite opens them and closed only after SQLite has
// let go: closing a descriptor of a file drops every lock this process holds on it, SQLite's too.
// A read of the file's bytes besides SQLite's goes through these.
struct SourceFiles {
  files::ReadFile file;
  Expected<files::ReadFile, Error> log;
};

// What SQLite reads of the chosen file, and what bounds that work: the file where it lies, or our
// private copy of it and its log; and the same opened before SQLite opened them (set once they
// are: whatever SQLite reads has them).
struct Reading {
  const WorkBounds& bounds;
  std::filesystem::path source;
  bool private_copy = false;
  const SourceFiles* files = nullptr;

  const Deadline& deadline() const { return bounds.deadline; }
};

// A read that the disk failed, in SQLite's words for one: a damaged page, with the system's number.
Error read_error(int err);

// A read of the chosen file that failed with the system's number `err`: its place cannot be
// reached now, or its disk failed.
Unimported unread_source(int err);

// A read of what SQLite reads that failed: the disk of the chosen file, or ours for the copy.
Unimported unread(const Error& error, const Reading& reading);

// A file or folder the system would not open (`err`, its number): one the user may not read, one
// on a disk that fails, one that is not there, or none that can be a store.
Unimported refused_opening(int err, const Reading& reading);

// Whether a read on the file's connection failed on a disk: of the file read (attached as "src"),
// or of the store being filled ("dest", ours).
std::optional<Unimported> failed_read(Connection& file, const Reading& reading);

// Damage that SQLite named, told apart from a disk that failed: the file and its log are read from
// start to end within the time limit, through `reading.files` (a new descriptor, closed again,
// would drop SQLite's locks on the file), and only a file that reads whole is damaged. With
// `file`, a read that SQLite remembers failing there is asked first.
Unimported damaged_or_unread(const Reading& reading);
Unimported damaged_or_unread(const Reading& reading, Connection& file);

// A failure reading the file: another program's lock or the time limit, the disk, the user's
// rights, or the file. With `file`, a read there that the disk failed is told as the disk whatever
// words the statement failed with.
Unimported refused_by_file(const Error& error, const Reading& reading);
Unimported refused_by_file(const Error& error, const Reading& reading, Connection& file);

// A failure of the database being filled: the disk (or memory) that holds it, the time limit, or
// the file's rows and our rules.
Unimported refused_by_fill(const Error& error, const Deadline& deadline);

// Whether a read of `store`, a store of ours made from a file, failed on the disk that holds it
// (Why::disk, in the words SQLite gives such a read), and nothing when none has.
std::optional<Unimported> failed_read_of_store(const Connection& store);

}  // namespace harvo::db
