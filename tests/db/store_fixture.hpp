#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "db/temp_folder.hpp"

namespace harvo::testing {

// A store database file at the current schema with its seed rows (four roles, three patterns,
// one coverage group), in a temp folder.
class StoreDb {
 public:
  StoreDb() {
    auto c = db::Connection::open(folder / "shift.db");
    EXPECT_TRUE(c);
    conn = std::move(*c);
    EXPECT_TRUE(conn.exec("PRAGMA foreign_keys = ON"));
    // Durability across power loss is not under test; the 14 migration commits need no fsync.
    EXPECT_TRUE(conn.exec("PRAGMA synchronous = OFF"));
    auto r = db::run_migrations(conn);
    EXPECT_TRUE(r) << r.error().message;
  }

  std::int64_t count(const std::string& sql) {
    auto v = conn.query_value<std::int64_t>(sql);
    EXPECT_TRUE(v) << sql << ": " << (v ? "" : v.error().message);
    return v ? *v : -1;
  }
  std::string text(const std::string& sql) {
    auto v = conn.query_value<std::optional<std::string>>(sql);
    EXPECT_TRUE(v) << sql << ": " << (v ? "" : v.error().message);
    return v && *v ? **v : "NULL";
  }
  void exec(const std::string& sql) {
    auto r = conn.exec(sql);
    EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error().message);
  }

  TempFolder folder;
  db::Connection conn;
};

}  // namespace harvo::testing
