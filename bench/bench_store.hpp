#pragma once

// A fresh store database file in its own temporary folder, as the benchmarks measure real files.
// The folder is removed when the value goes away.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "db/connection.hpp"
#include "db/migrations.hpp"

namespace harvo::bench {

// A new empty folder under the system's temporary folder, removed with everything in it.
struct BenchFolder {
  std::filesystem::path path;

  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harvo-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

struct BenchStore {
  BenchFolder temp;
  std::filesystem::path folder = temp.path;
  db::Connection conn;  // closed before the folder goes

  BenchStore() {
    if (auto c = db::Connection::open(folder / "shift.db")) conn = std::move(*c);
    // A new file in a new folder: nothing here fails short of a broken machine or a bug.
    (void)conn.exec("PRAGMA foreign_keys = ON");
    (void)db::run_migrations(conn);
  }
};

}  // namespace harvo::bench
