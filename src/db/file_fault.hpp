#pragma once

// Whose fault a failure to open or migrate a store file is: the file's own, or the disk's, the
// system's or another program's. Only a file at fault is ever set aside; any other trouble leaves
// it where it is, to open as it was once the trouble has passed.

#include <filesystem>

#include "error.hpp"

namespace harvo::db {

// True when what stands at the name can never be opened as a store: a folder, a FIFO, a socket or
// a device, or a link that leads to one of them or nowhere (a loop, a folder that is not there, a
// disk not mounted). SQLite keeps a store in a plain file only, so such a thing holds none of the
// store's data. False when nothing is there, for a file (links followed), and when the system
// cannot tell (a failing disk, a folder the user may not enter).
bool cannot_hold_a_store(const std::filesystem::path& name);

// True when SQLite found no database or a damaged one under the file's name, or when a migration
// failed on what the file holds (its schema or its rows). False for a full, read-only or failing
// disk, a lock or a busy file, memory, something at its log's name that cannot be opened, and any
// failure not SQLite's.
bool file_at_fault(const Error& error);

}  // namespace harvo::db
