#include "db/kept_at_its_name.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "error_text.hpp"
#include "files/held_name.hpp"

namespace harvo::db {

namespace {

// Whether SQLite's file is still the one under the name it resolved when it opened it. SQLite
// knows the inode of the file it opened, which no other interface tells.
Result<bool> still_under_its_name(Connection& conn) {
  int moved = 1;
  const int rc = sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved);
  if (rc != SQLITE_OK) return std::unexpected(Error::database(sqlite3_errstr(rc), rc));
  return moved == 0;
}

// The name no longer holds any file, or its folder is gone: nothing is under the store's name.
bool nothing_there(const Error& error) { return error.sys_errno == ENOENT || error.sys_errno == ENOTDIR; }

}  // namespace

Result<void> keep_at_its_name(Connection& conn) {
  // The name SQLite opened, every link to it resolved as it resolved them: where a link stands at
  // the store's name, the file it leads to is the store, for every start as for this one.
  const std::optional<std::string> file = conn.filename();
  if (!file) return std::unexpected(Error::database("no store file"));
  auto name = files::HeldName::hold(*file);
  if (!name) return std::unexpected(name.error());
  // The name is looked at first, SQLite's file after: a file put in place between the two is then
  // seen as a file other than SQLite's, never taken for it. The file that SQLite holds cannot be
  // freed while it does, so no other file can come to bear its inode.
  auto at_name = name->identity();
  if (!at_name && !nothing_there(at_name.error())) return std::unexpected(at_name.error());
  auto unmoved = still_under_its_name(conn);
  if (!unmoved) return std::unexpected(unmoved.error());
  // Replaced already as it was opened: no write of this connection reaches the store's name.
  std::optional<files::Identity> opened;
  if (at_name && *unmoved) opened = *at_name;
  auto kept = std::make_shared<files::HeldName>(std::move(*name));
  return conn.check_before_commit([kept, opened]() -> std::optional<Error> {
    auto now = kept->identity();
    if (now && opened && *now == *opened) return std::nullopt;
    // A place that cannot be asked now (a share whose connection dropped) is told as that place.
    if (!now && !nothing_there(now.error())) return now.error();
    return store_replaced_error();
  });
}

}  // namespace harvo::db
