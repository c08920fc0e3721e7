#pragma once

// Why start-up left the program on its in-memory stand-in with the store untouched, as far as the
// failure it met tells: what the page then says the user can do. Decided once, from the system's
// error number and SQLite's code of what failed.

#include <filesystem>
#include <optional>
#include <string_view>

#include "error.hpp"

namespace harvo::db {

enum class TroubleCause {
  unreachable,   // the store's place is not there now: a link at its name to a disk not mounted, or a
                 // network share whose connection dropped
  disk,          // the disk failed a read of the store (or another transfer)
  rights,        // the system refused this user the store or its folder
  full,          // the disk has no room
  held,          // another program holds the store
  not_writable,  // the store's place cannot be written (a read-only disk)
  first_start,   // nothing was there yet, and no store could be made
  temporary_full,  // the store could be read, but the system's temporary folder has no room for
                   // the private copy it is read from
  temporary_unusable,  // the store could be read, but no private copy of it could be made or read
                       // in the system's temporary folder for any other reason: none is named or
                       // it is not there, it is no folder, this user may not write there, its
                       // disk fails
};

// The code the page knows the cause by: "unreachable", "disk", "rights", "full", "held",
// "not_writable", "first_start", "temporary_full" or "temporary_unusable".
std::string_view cause_code(TroubleCause cause);

// Why the system would refuse this user a write of `file`, or else of the folder it lies in: the
// number of its answer (EACCES, EROFS, ...), 0 where both may be written.
int write_refusal_errno(const std::filesystem::path& file);

// `error`, a failure to open or write the store file `file`, with the system's number of why the
// file or its folder may not be written, where SQLite told no such number: only that of its last
// try (no file to open for reading, once it could not open one for writing), or none.
Error told_why_unwritable(Error error, const std::filesystem::path& file);

// The cause of a failure to open or make the store file `file`; none when the failure says nothing
// the user can act on.
std::optional<TroubleCause> cause_of(const Error& error, const std::filesystem::path& file);

}  // namespace harvo::db
