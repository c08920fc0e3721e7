#pragma once

// A small company in memory for the operation tests: member stores made from fresh store
// databases (four roles, three patterns: 1 早番 9:00-17:00, 2 遅番 14:00-22:00, 3 通し), people with
// confirmed conditions, and a way to run one operation on it with a JSON payload.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "company/commands/operation.hpp"
#include "company/records.hpp"
#include "company/storage/snapshot.hpp"
#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "db/staff.hpp"
#include "json/parse.hpp"

namespace harvo::company::testing {

// A fresh store database, changed by `edit`, exported as a member store.
inline Branch seed_store(std::int64_t id, const std::string& name,
                         const std::function<void(db::Connection&)>& edit = {}) {
  auto conn = db::Connection::open_memory();
  EXPECT_TRUE(conn);
  EXPECT_TRUE(db::run_migrations(*conn));
  EXPECT_TRUE(conn->execute("UPDATE store SET name=?1, setup_step=9 WHERE id=1", name));
  if (edit) edit(*conn);
  auto branch = export_store_snapshot(*conn, id);
  EXPECT_TRUE(branch) << (branch ? "" : branch.error());
  return branch ? *branch : Branch{};
}

inline Person make_person(std::int64_t id, const std::string& name, std::int64_t home,
                          std::vector<Membership> memberships) {
  Person p;
  p.staff.id = id;
  p.staff.name = name;
  p.staff.employment = "part_time";
  p.staff.status = "active";
  p.staff.availableWeekdays = 127;
  p.homeStoreId = home;
  p.memberships = std::move(memberships);
  p.conditionsConfirmed = true;
  return p;
}

// Stores 1 "本店" and 2 "駅前", people 1 "佐藤" (store 1, roles 3, 4) and 2 "鈴木" (stores 1 and 2).
inline Company small_company() {
  Company c;
  c.format = 2;
  c.revision = 1;
  c.actualDays.emplace();
  c.stores = {seed_store(1, "本店"), seed_store(2, "駅前")};
  c.people = {make_person(1, "佐藤", 1, {{1, {3, 4}}}), make_person(2, "鈴木", 2, {{2, {3}}, {1, {4}}})};
  c.nextId = 10;
  return c;
}

inline json::Value payload(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// Runs one operation on `company` for the month shown (April 2026 unless said otherwise).
inline Outcome<Changed> run_op(ChangeFn op, Company& company, std::string_view payload_text,
                               std::int32_t year = 2026, std::uint32_t month = 4) {
  auto conn = db::Connection::open_memory();
  EXPECT_TRUE(conn);
  json::Value body = payload(payload_text);
  OpContext ctx{*conn, company, year, month, body};
  return op(ctx);
}

// The staff rows (retired ones too) of a member store, read from its tables.
inline std::vector<model::Staff> store_staff(const Company& company, std::int64_t store_id) {
  for (const Branch& b : company.stores) {
    if (b.id != store_id) continue;
    auto conn = load_store_snapshot(b);
    EXPECT_TRUE(conn) << (conn ? "" : conn.error());
    if (!conn) return {};
    auto staff = db::read_staff(*conn, true);
    EXPECT_TRUE(staff);
    return staff ? *staff : std::vector<model::Staff>{};
  }
  ADD_FAILURE() << "no store " << store_id;
  return {};
}

}  // namespace harvo::company::testing
