#pragma once

// A store file from elsewhere (a copy the user chose, often handed over by another shop or a head
// office, in a folder that others may change at any moment) is read as data, never as code: its
// rows go into a new store that our own migrations made at the file's version, which they then
// bring up to date. So our keys, checks, foreign keys with their actions, defaults and indexes
// hold for everything taken from it, and nothing the file defines (a trigger, a view, a column's
// default, a clause of a table) ever runs in or governs the store.
//
// The file is read through SQLite with its log and under SQLite's locks, in one read, so what is
// taken is one whole state of it even while another program writes it; SQLite checks it first.
// All of it runs under a time limit.

#include <cstdint>
#include <filesystem>
#include <string>

#include "db/connection.hpp"
#include "db/store_shape.hpp"
#include "db/time_limit.hpp"

namespace harvo::db {

// Why a file was not taken.
struct Unimported {
  enum class Why {
    not_ours,  // not a store of ours, damaged, refused by our rules, or not read in time
    too_new,   // a store of a newer schema version than this program's
    disk,      // the database being filled could not be written: `error` says why
  };
  Why why = Why::not_ours;
  std::int64_t version = 0;  // with too_new
  Error error;               // with disk
};
template <class T>
using Imported = Expected<T, Unimported>;

// The time a command may spend on a file from elsewhere: a store of hundreds of megabytes is read
// in well under it, and no command behind it waits much longer.
inline constexpr std::chrono::seconds kImportTimeLimit{25};

// Years of a shop's shifts, company document and its history included, are tens of megabytes. A
// file far larger is no copy of ours: it is refused before it is read. Up to this size the time
// limit judges; stores of ordinary rows this large are read within it.
inline constexpr std::uint64_t kMostStoreFileBytes = std::uint64_t{512} << 20;

class OutsideStore {
 public:
  // Opens the file (and the log beside it) read-only and starts the one read of it that lasts as
  // long as this object. Before any of the file's own tables is queried, its schema is read as a
  // plain table: anything there but tables and indexes of a store of ours at some version (and
  // SQLite's own) makes the file "not_ours". Then its version is read, and its tables and columns
  // must be exactly those of a store of ours at that version, and SQLite's quick check must find
  // it sound. `deadline` must outlive this object.
  static Imported<OutsideStore> open(const std::filesystem::path& path, const Deadline& deadline);

  std::int64_t version() const { return version_; }

  // Makes `into`, an empty database opened for this, a store of ours holding the file's rows:
  // made by our migrations at the file's version, its seed rows replaced by the file's rows
  // (column by column, by name), every foreign key checked, then migrated to the current version
  // and read as the store commands read it. Rows our rules refuse make the file "not_ours"; a
  // failure to write `into` is Why::disk. Foreign keys are on in `into` afterwards.
  Imported<void> copy_into(Connection& into);

 private:
  OutsideStore(Connection conn, std::int64_t version, const StoreShape& shape, const Deadline& deadline)
      : conn_(std::move(conn)), version_(version), shape_(&shape), deadline_(&deadline) {}

  Connection conn_;
  std::int64_t version_ = 0;
  const StoreShape* shape_ = nullptr;
  const Deadline* deadline_ = nullptr;
};

}  // namespace harvo::db
