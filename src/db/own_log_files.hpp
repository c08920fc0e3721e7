#pragma once

// The store's log and its index under the store's names may have second names as well: a snapshot
// made with hard links, a copy of the data folder made with links, a backup tool that links the
// live folder, or a file linked there by hand. The log is the store's all the same, and may hold
// saves that were never folded into the store's file; but SQLite writes both in place, and so
// would change the file under every other name too.

#include <filesystem>

#include "db/connection.hpp"

namespace harvo::db {

// Makes the plain files at the names of the store's log and index files that have no other name,
// before anything opens the store named `name` (where a link stands there, beside the file it
// leads to, as SQLite keeps them): the index is dropped from its name (SQLite makes it anew from
// the log), and the log becomes a copy of its bytes, with its mode, flushed and renamed over its
// name in one step, so that a kill at any moment leaves it whole there. The other names keep their
// files and their bytes. While any program has the store open (or the system cannot tell), nothing
// is changed: its log and index must stay the ones that program uses. Fails when the index cannot
// be dropped or the copy cannot be made (a full or read-only disk, a failed read), the log then as
// it was; the store must then not be written. A copy that the disk says it has no room for is not
// begun, so that nothing is made beside the store on the way.
Result<void> own_log_files(const std::filesystem::path& name);

}  // namespace harvo::db
