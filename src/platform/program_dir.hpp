#pragma once

#include <filesystem>

namespace harvo::platform {

// The folder of the running program file (from /proc/self/exe), or an empty path when the system
// cannot tell. Files installed beside the program (the manual) are found from here.
std::filesystem::path running_program_dir();

}  // namespace harvo::platform
