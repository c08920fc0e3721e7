#pragma once

// Where the data folder's data lies: the data folder itself with everything below it (each
// profile's store and its log files, the profile registry, the automatic copies, files set aside
// at start-up), and the folders the program keeps there, any of which may be a link to a folder
// elsewhere: the profiles folder, each profile's folder and each "backup" folder.

#include <filesystem>

#include "files/target.hpp"

namespace harvo::db {

// Whether a path, made absolute and with its "." and ".." taken away as written, lies in the data
// folder or is the data folder itself. A place there that does not exist yet counts as well (a
// log file comes and goes; a profile's folder may still be made).
bool is_spelled_in_data_folder(const std::filesystem::path& path, const std::filesystem::path& data_dir);

// Whether an opened place lies there: one of its spellings does, or its folder, as opened, is one
// of the folders kept there or lies below one of them.
bool is_in_data_folder(const files::Target& target, const std::filesystem::path& data_dir);

}  // namespace harvo::db
