#pragma once

// Small company documents for the storage tests, built on real store databases.

#include <gtest/gtest.h>

#include <string>

#include "company/records.hpp"
#include "company/storage/snapshot.hpp"
#include "db/connection.hpp"
#include "db/migrations.hpp"

namespace harvo::testing {

// A migrated in-memory store database with its seed rows; `sql` runs afterwards.
inline db::Connection seeded_store(const std::string& sql = "") {
  auto conn = db::Connection::open_memory();
  EXPECT_TRUE(conn);
  EXPECT_TRUE(db::run_migrations(*conn));
  if (!sql.empty()) {
    auto r = conn->exec(sql);
    EXPECT_TRUE(r) << r.error().message;
  }
  return std::move(*conn);
}

inline company::Branch branch_of(db::Connection& conn, std::int64_t id) {
  auto b = company::export_store_snapshot(conn, id);
  EXPECT_TRUE(b) << b.error();
  return b ? *b : company::Branch{};
}

// Current format: store 1 (a fresh store), person 1 at home there, duty 2 on 2026-04-01 9:00-18:00.
inline company::Company small_company() {
  company::Company c;
  c.format = 2;
  c.nextId = 3;
  auto store = seeded_store();
  c.stores.push_back(branch_of(store, 1));
  company::Person p;
  p.staff.id = 1;
  p.staff.name = "山田";
  p.staff.status = "active";
  p.staff.employment = "part_time";
  p.homeStoreId = 1;
  p.memberships.push_back({1, {3}});
  c.people.push_back(p);
  c.sources.push_back({1, 1, 1});
  company::Duty d;
  d.id = 2;
  d.personId = 1;
  d.storeId = 1;
  d.date = "2026-04-01";
  d.label = "早番";
  d.fromMin = 540;
  d.toMin = 1080;
  d.breakMin = 60;
  d.breakStartMin = 780;
  c.duties.push_back(d);
  c.actualDays.emplace();
  return c;
}

}  // namespace harvo::testing
