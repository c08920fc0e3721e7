#pragma once

// Whose fault a failure to open or migrate a store file is: the file's own, or the disk's, the
// system's or another program's. Only a file at fault is ever set aside; any other trouble leaves
// it where it is, to open as it was once the trouble has passed.

#include "error.hpp"

namespace harvo::db {

// True when SQLite found no database or a damaged one under the file's name, or when a migration
// failed on what the file holds (its schema or its rows). False for a full, read-only or failing
// disk, a lock or a busy file, memory, something at its log's name that cannot be opened, and any
// failure not SQLite's.
bool file_at_fault(const Error& error);

}  // namespace harvo::db
