#pragma once

// The files that hold a data folder's data: the store database of every profile and the profile
// registry, each with the journal, log and shared-memory files SQLite keeps beside it.

#include <filesystem>

namespace harvo::db {

// Whether writing to `target` would replace one of them. Links, "." and ".." are followed as far
// as the path exists, so any spelling of such a file counts, and so does one that is not there
// yet (a log file comes and goes; a profile's folder may still be made).
bool is_data_folder_file(const std::filesystem::path& target, const std::filesystem::path& data_dir);

}  // namespace harvo::db
