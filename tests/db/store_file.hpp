#pragma once

// A store database in a real file under a temp folder, opened as the program opens it (foreign
// keys on) and brought to the current schema.

#include <gtest/gtest.h>

#include <string>

#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "db/temp_folder.hpp"

namespace harvo::testing {

struct StoreFile {
  TempFolder folder;
  db::Connection conn;

  StoreFile() {
    auto c = db::Connection::open(folder / "shift.db");
    EXPECT_TRUE(c) << c.error().message;
    conn = std::move(*c);
    EXPECT_TRUE(conn.exec("PRAGMA foreign_keys = ON"));
    auto m = db::run_migrations(conn);
    EXPECT_TRUE(m) << m.error().message;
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
