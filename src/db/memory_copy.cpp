/*
 * Copies a whole database into a new in-memory one through SQLite's backup API.
 */
#include "db/memory_copy.hpp"

#include <sqlite3.h>

namespace harvo::db {

Result<Connection> copy_into_memory(Connection& source) {
  auto copy = Connection::open_memory();
  if (!copy) return copy;
  sqlite3_backup* backup = sqlite3_backup_init(copy->handle(), "main", source.handle(), "main");
  if (!backup) return std::unexpected(copy->last_error());
  // A step of -1 copies all pages at once, so only SQLITE_DONE means the copy is whole.
  const int rc = sqlite3_backup_step(backup, -1);
  (void)sqlite3_backup_finish(backup);  // reports no more than the step did
  if (rc != SQLITE_DONE) return std::unexpected(Error::database(sqlite3_errstr(rc)));
  return copy;
}

}  // namespace harvo::db
