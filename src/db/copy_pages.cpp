/*
 * Copies a database of one connection into another's main database with SQLite's online backup,
 * all pages in one step.
 */
#include "db/copy_pages.hpp"

#include <sqlite3.h>

#include <memory>

namespace harvo::db {

Result<void> copy_pages(Connection& from, const char* schema, Connection& into) {
  std::unique_ptr<sqlite3_backup, decltype(&sqlite3_backup_finish)> backup(
      sqlite3_backup_init(into.handle(), "main", from.handle(), schema), sqlite3_backup_finish);
  if (!backup) return std::unexpected(into.last_error());
  const int stepped = sqlite3_backup_step(backup.get(), -1);
  // Released first so the deleter cannot finish it a second time, and the code finish returns is
  // checked.
  const int finished = sqlite3_backup_finish(backup.release());
  if (stepped != SQLITE_DONE || finished != SQLITE_OK) return std::unexpected(into.last_error());
  return {};
}

}  // namespace harvo::db
