#pragma once

// The one check of a path the user chose to save to, made by every command that writes there
// before anything is written or made.

#include <string>

#include "commands/bind.hpp"
#include "startup/app_state.hpp"

namespace harvo::commands {

// Refuses, with kSaveThere, a path that no save dialog gives (relative, with a NUL byte, which
// the system would cut short, or without a file's name: ending in "/" or naming a folder) and
// every path inside the data folder, under any spelling.
Outcome<void> check_save_path(const startup::Db& db, const std::string& path);

}  // namespace harvo::commands
