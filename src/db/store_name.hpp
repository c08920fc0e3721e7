#pragma once

// What stands at the name of a store file before anything opens it. A link there may lead to a
// store on another disk: while that disk is not mounted the link leads nowhere, yet the store is
// whole where it lies and comes back with the disk, so such a link is never taken for a name
// that can never hold a store.

#include <filesystem>
#include <optional>

namespace harvo::db {

enum class AtStoreName {
  nothing,        // no entry at all
  file,           // a plain file, there or at the end of links that SQLite follows to it
  never_a_store,  // a folder, a FIFO, a socket or a device, or links that lead to one of them or
                  // round in a loop
  out_of_reach,   // links whose place is missing now (anywhere on the way: a disk not mounted), or
                  // that come to an end further than SQLite follows them
  unknown,        // the system cannot tell (a folder the user may not enter, a failing disk)
};

AtStoreName look_at_store_name(const std::filesystem::path& name);

// The file SQLite opens for `name`, with the links on the way followed as SQLite follows them (it
// keeps the store's log and index beside that file, not beside the link); nothing where SQLite
// gives up on them.
std::optional<std::filesystem::path> where_sqlite_opens(const std::filesystem::path& name);

}  // namespace harvo::db
