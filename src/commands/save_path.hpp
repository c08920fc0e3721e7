#pragma once

// The one check of a path the user chose to save to, made by every command that writes there.

#include <string>

#include "commands/bind.hpp"
#include "startup/app_state.hpp"

namespace harvo::commands {

// Refuses, with kSaveThere, a path that no save dialog gives (relative, or with a NUL byte, which
// the system would cut short) and any spelling of a file that holds the data folder's data.
Outcome<void> check_save_path(const startup::Db& db, const std::string& path);

}  // namespace harvo::commands
