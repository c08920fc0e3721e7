#include "db/store_fitness.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "db/conditions.hpp"
#include "db/migrated_memory.hpp"
#include "db/migrations.hpp"
#include "db/staff.hpp"

namespace harvo::db {
namespace {

// Every page of the file, copied into a new in-memory database that nothing else sees.
Result<Connection> copy_into_memory(Connection& file) {
  auto copy = Connection::open_memory();
  if (!copy) return copy;
  sqlite3_backup* backup = sqlite3_backup_init(copy->handle(), "main", file.handle(), "main");
  if (!backup) return std::unexpected(copy->last_error());
  // Only a copy of every page will do: one cut short (the file busy, say) would be an empty
  // database, which the migrations would then make into a fresh store that serves.
  const int rc = sqlite3_backup_step(backup, -1);
  (void)sqlite3_backup_finish(backup);  // reports no more than the step did
  if (rc != SQLITE_DONE) return std::unexpected(Error::database(sqlite3_errstr(rc)));
  return copy;
}

using TableColumn = std::pair<std::string, std::string>;

// The program's own tables with their columns, sorted; SQLite's bookkeeping tables left out.
Result<std::vector<TableColumn>> table_columns(Connection& conn) {
  auto rows = conn.query_list(
      "SELECT m.name, c.name FROM sqlite_schema AS m JOIN pragma_table_info(m.name) AS c "
      "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
      [](const Statement& s) { return TableColumn{s.text(0), s.text(1)}; });
  if (rows) std::sort(rows->begin(), rows->end());
  return rows;
}

bool has_every_table_of_a_fresh_store(Connection& conn) {
  auto fresh = open_migrated_memory();
  if (!fresh) return false;
  auto needed = table_columns(*fresh);
  auto present = table_columns(conn);
  return needed && present && std::includes(present->begin(), present->end(), needed->begin(), needed->end());
}

}  // namespace

bool serves_as_store(Connection& file) {
  auto copy = copy_into_memory(file);
  if (!copy || !copy->exec("PRAGMA foreign_keys = ON") || !run_migrations(*copy)) return false;
  return has_every_table_of_a_fresh_store(*copy) && read_store(*copy) && read_roles(*copy) &&
         read_staff(*copy, true);
}

}  // namespace harvo::db
