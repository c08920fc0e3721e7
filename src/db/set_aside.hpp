#pragma once

// A store file that cannot, or must not, stay where it is is never deleted: it is moved beside
// the store under a dated name, "shift-<why>-<stamp>.db", together with its log files.

#include <filesystem>
#include <string_view>

namespace harvo::db {

// The first name "shift-<why>-<stamp>.db" in `folder` that nothing holds, with "-2", "-3"... added
// when an earlier file (or its log files) of the same minute is there. The stamp is the local time
// of backup_stamp_now.
std::filesystem::path aside_path(const std::filesystem::path& folder, std::string_view why);

// Moves `file` and its log files to aside_path in the file's folder. False when the file stays
// where it is.
bool set_aside(const std::filesystem::path& file, std::string_view why);

}  // namespace harvo::db
