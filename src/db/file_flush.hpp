#pragma once

// Pushing what the system still holds in its cache to the disk, so that a file renamed into place
// is whole there after a power cut, and so is the rename itself.

#include <filesystem>

#include "db/connection.hpp"

namespace harvo::db {

// A file's bytes.
Result<void> flush_file(const std::filesystem::path& file);

// A folder's entries: the names created, renamed or removed in it.
Result<void> flush_folder(const std::filesystem::path& folder);

// The folder that holds `file`: its parent, or the current folder for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& file);

}  // namespace harvo::db
