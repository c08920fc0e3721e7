#pragma once

// Putting a release package in place of the program folder. The package is a tar archive (plain
// or gzip) of the program folder's contents. Nothing of it touches the program folder unless every
// entry stays inside the folder: no absolute paths, no "..", no links leading out, no hard links
// or device files, nothing written through a link. The package is unpacked into a new folder
// beside the program folder, which is then swapped in; the old folder is removed afterwards.

#include <filesystem>
#include <string>
#include <string_view>

#include "expected.hpp"

namespace harvo::update {

// Checks every entry of the archive without writing anything. `required_file` (the program's own
// file name) must be among its regular files, so a package can never leave the folder without a
// program to start.
Expected<void, std::string> check_package(std::string_view archive, std::string_view required_file);

// Unpacks the archive beside `program_dir` and swaps it in. On any failure the program folder is
// as it was and nothing is left beside it.
Expected<void, std::string> install_package(std::string_view archive, const std::filesystem::path& program_dir,
                                                 std::string_view required_file);

}  // namespace harvo::update
