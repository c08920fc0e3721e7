#pragma once

// The start-up step: opens the store database of the data folder with its fallbacks, takes the
// day's automatic copy, chooses the store profile to work on, and builds the managed values that
// every command finds. Runs once, before any command is served.

#include <filesystem>
#include <memory>
#include <string>

#include "expected.hpp"
#include "startup/app_state.hpp"

namespace harvo::startup {

struct Started {
  std::unique_ptr<Db> db;
  DataDir data_dir;
  StartupTrouble trouble;
};

// `data_dir` is created when missing. Fails only when the folder cannot be made, when profile 1
// cannot be selected again after the selected profile failed to open, or when not even an
// in-memory database can be had; the error is the text the program stops with.
Expected<Started, std::string> run_startup(const std::filesystem::path& data_dir);

}  // namespace harvo::startup
