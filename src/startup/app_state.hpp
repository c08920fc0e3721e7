#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace harvo::startup {

// The open store database of the running program. Commands lock `mutex` for all their database
// work; switching the store profile, enabling company mode and restoring a backup replace `conn`
// while holding it.
struct Db {
  std::filesystem::path data_dir;
  std::mutex mutex;
  db::Connection conn;
};

// The data folder, for backup listing and restore.
struct DataDir {
  std::filesystem::path path;
};

// Set once at start-up: "broken", "readonly", "too_new", "store_unavailable", or none. The command
// `startup_trouble` also answers "readonly" while a failed restore has left the program on its
// in-memory stand-in.
struct StartupTrouble {
  std::optional<std::string> trouble;
};

}  // namespace harvo::startup
