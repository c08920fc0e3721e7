#pragma once

// A private copy of a chosen file and its log, for a file in write-ahead-log mode that no program
// has open: SQLite reads a file's log only through the log's index beside it, which it makes where
// there is none, and clears and rebuilds where no program uses it; on a disk it cannot write, it
// cannot read the file at all. A copy of the two is one state of the file, read with nothing made
// or changed beside it, and from read-only media too. It lies in a scratch folder of a folder of
// the program's own (files/scratch_folder.hpp), or of the system's temporary folder where that one
// has no room or cannot be written.

#include <filesystem>
#include <optional>
#include <string_view>

#include "db/import_failure.hpp"
#include "files/scratch_folder.hpp"

namespace harvo::db {

// The copy's name in its scratch folder; its log beside it takes SQLite's ending.
inline constexpr std::string_view kPrivateCopyName = "copy.db";

// A private copy of a file and its log, in a scratch folder of its own, and the two opened for
// reading before SQLite opens them.
struct PrivateCopy {
  files::ScratchFolder scratch;
  SourceFiles files;
};

// A private copy of the chosen file and its log, read through `chosen` (opened before), in a
// scratch folder of `parent`, else of the system's temporary folder, made before `deadline` or not
// at all (busy). A read of the chosen file that fails is its disk's; a write of the copy that fails
// is ours.
Imported<PrivateCopy> private_copy(const SourceFiles& chosen, const std::filesystem::path& parent,
                                   const Deadline& deadline);

// The system's temporary folder, where one is named.
std::optional<std::filesystem::path> temporary_folder();

// Removes the private copies that a check or a restore cut short by a kill left in the system's
// temporary folder, never one that a running program of ours reads (files/scratch_folder.hpp).
void remove_private_copies_left();

}  // namespace harvo::db
