#include "db/attach_file.hpp"

#include <sqlite3.h>

#include <cerrno>

#include "db/schema_budget.hpp"

namespace harvo::db {

namespace {

// What the schema of a store of ours needs of SQLite, with a wide margin, and nothing more: its
// longest statement (a table grown by its migrations) is under 1 KB, its widest table has under 30
// columns. Each limit bounds what one statement of a crafted schema can cost while SQLite parses
// it. A value is left to the limit every connection of ours has: the saves take a name or a note
// of any length SQLite stores, and a company document grows with its stores, so a value the
// program itself wrote is read back whatever its size, at a cost the file's size bounds.
struct Limit {
  int id;
  int value;
};
constexpr Limit kStoreLimits[] = {
    {SQLITE_LIMIT_SQL_LENGTH, 8 << 10},
    {SQLITE_LIMIT_COLUMN, 64},
    {SQLITE_LIMIT_EXPR_DEPTH, 50},
    {SQLITE_LIMIT_COMPOUND_SELECT, 2},
    {SQLITE_LIMIT_VDBE_OP, 50'000},
    {SQLITE_LIMIT_FUNCTION_ARG, 8},
    {SQLITE_LIMIT_ATTACHED, 2},  // the file, and the store being filled while the rows go over
    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 64},
    {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

// Attaches the file read-only as "src" while SQLite loads its schema, under the budget. A lock that
// another program holds is waited for as the bounds allow from the first read on.
Expected<void, Error> attach_once(Connection& conn, const Reading& reading) {
  const SchemaBudget budget(conn, reading.bounds);
  auto attached = conn.execute("ATTACH ?1 AS src", file_uri(reading.source, "mode=ro"));
  if (!attached) return std::unexpected(attached.error());
  return {};
}

}  // namespace

void limit_to_store_needs(Connection& conn) {
  for (const Limit& limit : kStoreLimits) sqlite3_limit(conn.handle(), limit.id, limit.value);
}

Imported<void> attach_file(Connection& conn, const Reading& reading) {
  auto attached = attach_once(conn, reading);
  if (attached) return {};
  const Unimported refused = refused_by_file(attached.error(), reading, conn);
  const bool named_damage = attached.error().db_code == SQLITE_CORRUPT || attached.error().db_code == SQLITE_NOTADB;
  if (refused.why == Unimported::Why::not_ours && named_damage && attach_once(conn, reading)) {
    return std::unexpected(unread(read_error(EIO), reading));
  }
  return std::unexpected(refused);
}

}  // namespace harvo::db
