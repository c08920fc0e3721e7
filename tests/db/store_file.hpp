#pragma once

// A store database in a real file under a temp folder, opened as the program opens every store
// file (WAL, foreign keys on, migrated to the current schema).

#include <gtest/gtest.h>

#include <string>

#include "db/connection.hpp"
#include "db/open_store.hpp"
#include "db/temp_folder.hpp"

namespace harvo::testing {

struct StoreFile {
  TempFolder folder;
  db::Connection conn;

  StoreFile() {
    auto c = db::open_and_migrate(folder / "shift.db");
    EXPECT_TRUE(c) << c.error().message;
    if (c) conn = std::move(*c);
  }

  // Adds a staff member and answers the id.
  std::int64_t add_staff(const std::string& name) {
    auto r = conn.execute("INSERT INTO staff (name) VALUES (?1)", name);
    EXPECT_TRUE(r) << r.error().message;
    return conn.last_insert_rowid();
  }

  std::int64_t count(const std::string& sql) {
    auto v = conn.query_value<std::int64_t>(sql);
    EXPECT_TRUE(v) << sql;
    return v ? *v : -1;
  }
};

}  // namespace harvo::testing
