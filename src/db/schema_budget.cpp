/*
 * Limits the schema work of a connection's statements while a SchemaBudget lives: SQLite calls
 * stop_past_budget every 100 instructions, and the 41st call, or a passed deadline, aborts the
 * statement.
 */
#include "db/schema_budget.hpp"

#include <sqlite3.h>

namespace harvo::db {

namespace {

constexpr int kSchemaLookEvery = 100;
constexpr int kSchemaLooks = 40;

}  // namespace

SchemaBudget::SchemaBudget(Connection& conn, const WorkBounds& bounds)
    : conn_(conn), bounds_(bounds), looks_left_(kSchemaLooks) {
  bound_by(conn_, bounds_);
  sqlite3_progress_handler(conn_.handle(), kSchemaLookEvery, stop_past_budget, this);
}

SchemaBudget::~SchemaBudget() { bound_by(conn_, bounds_); }

int SchemaBudget::stop_past_budget(void* context) {
  auto* budget = static_cast<SchemaBudget*>(context);
  return --budget->looks_left_ < 0 || budget->bounds_.deadline.passed() ? 1 : 0;
}

}  // namespace harvo::db
