#pragma once

// Where the data folder's data lies: the data folder itself with everything below it (each
// profile's store and its log files, the profile registry, the automatic copies, files set aside
// at start-up), and each profile's folder, which may be a link to a folder elsewhere.

#include <filesystem>

namespace harvo::db {

// Whether `target` lies there, or is the data folder itself. Links, "." and ".." are followed as
// far as the path exists, so any spelling of such a place counts, and so does one that is not
// there yet (a log file comes and goes; a profile's folder may still be made).
bool is_in_data_folder(const std::filesystem::path& target, const std::filesystem::path& data_dir);

}  // namespace harvo::db
