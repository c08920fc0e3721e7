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

struct BenchStore {
  std::filesystem::path folder;
  db::Connection conn;

  BenchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harvo-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    if (auto c = db::Connection::open(folder / "shift.db")) conn = std::move(*c);
    // A new file in a new folder: nothing here fails short of a broken machine or a bug.
    (void)conn.exec("PRAGMA foreign_keys = ON");
    (void)db::run_migrations(conn);
  }
  BenchStore(const BenchStore&) = delete;
  BenchStore& operator=(const BenchStore&) = delete;
  ~BenchStore() {
    conn = db::Connection();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace harvo::bench
