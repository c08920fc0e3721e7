#pragma once

// A store file in a data folder, served through the program's command table as the page reaches it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/dispatcher.hpp"
#include "db/store_fixture.hpp"
#include "json/parse.hpp"

namespace harvo::testing {

struct ServedStore {
  StoreDb file;
  startup::Db db;
  commands::Services services;
  commands::Dispatcher dispatcher;

  ServedStore() {
    db.data_dir = file.folder.path();
    db.conn = std::move(file.conn);
    services.db = &db;
  }

  // "ok <reply>" or the refusal text.
  std::string call(std::string_view name, const std::string& args) {
    auto v = json::parse(args);
    EXPECT_TRUE(v) << args;
    commands::Reply r = dispatcher.invoke(name, *v, services);
    return r ? "ok " + *r : r.error();
  }
  void company_mode_on() {
    ASSERT_TRUE(db.conn.execute("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')"));
  }
  std::int64_t count(const std::string& sql) { return *db.conn.query_value<std::int64_t>(sql); }
  std::string text(const std::string& sql) { return *db.conn.query_value<std::string>(sql); }
};

}  // namespace harvo::testing
