#pragma once

// A store that this user may read but not write (its disk read-only, its file set read-only or
// left as the administrator's, its log on a full disk with another name that cannot be made its
// own) is shown as it lies, never replaced by an empty stand-in. SQLite would read it only by
// making or rewriting its log's index beside it, and where its folder can be written, by making
// a log there too: so the file and its log are read as a store file from elsewhere is read
// (store_import.hpp: where no program has it open, from a private copy of the two in the system's
// temporary folder, nothing made or changed beside them), and the one state read is copied whole
// into memory, where every write is refused with why. Nothing of it goes back to the disk.

#include <filesystem>
#include <optional>

#include "db/connection.hpp"
#include "db/import_failure.hpp"
#include "db/trouble_cause.hpp"

namespace harvo::db {

// The store file `file` with its log, as it lies, in a database in memory brought up to the
// current schema, whose every write answers `refusal`. Fails as the reading of a chosen file
// fails: too_new for a store of a newer schema, not_ours for one that is damaged, and so on; a
// failure of ours (Unimported::Why::disk) is the private copy's, in the system's temporary folder,
// or, short of memory, that of the database in memory.
Imported<Connection> read_store_as_it_lies(const std::filesystem::path& file, Error refusal);

// Where the read failed because no private copy could be made or read in the system's temporary
// folder, why: temporary_full where it has no room, else temporary_unusable (memory that ran out
// is told so too: either way nothing on screen is the store). The store could be read, and is not
// at fault.
std::optional<TroubleCause> private_copy_trouble(const Unimported& failure);

}  // namespace harvo::db
