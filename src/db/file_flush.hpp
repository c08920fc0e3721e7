#pragma once

// Pushing a folder's entries that the system still holds in its cache to the disk, so that a name
// made, renamed or removed there outlasts a power cut. Files themselves are written and flushed by
// files/pending_file.hpp.

#include <filesystem>

#include "db/connection.hpp"

namespace harvo::db {

// A folder's entries: the names created, renamed or removed in it.
Result<void> flush_folder(const std::filesystem::path& folder);

// The folder that holds `file`: its parent, or the current folder for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& file);

}  // namespace harvo::db
