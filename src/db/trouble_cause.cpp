#include "db/trouble_cause.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

#include "db/file_flush.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

std::optional<TroubleCause> cause_of_errno(int err) {
  if (unreachable_place(err)) return TroubleCause::unreachable;
  switch (err) {
    case EACCES:
    case EPERM: return TroubleCause::rights;
    case ENOSPC:
    case EDQUOT: return TroubleCause::full;
    case EROFS: return TroubleCause::not_writable;
    case EIO:
    case ENXIO:
    case ENODEV: return TroubleCause::disk;
    default: return std::nullopt;
  }
}

// Whether the store or its folder cannot be written, by this user (rights) or by anyone (a
// read-only disk): SQLite tells a store it could only open for reading, or a log it could not make
// beside it, with no number of the system's or with that of its last try (the log not found).
std::optional<TroubleCause> why_not_writable(const fs::path& file) {
  switch (write_refusal_errno(file)) {
    case EACCES:
    case EPERM: return TroubleCause::rights;
    case EROFS: return TroubleCause::not_writable;
    default: return std::nullopt;
  }
}

}  // namespace

int write_refusal_errno(const fs::path& file) {
  for (const fs::path& place : {file, folder_of(file)}) {
    if (::faccessat(AT_FDCWD, place.c_str(), W_OK, AT_EACCESS) == 0) continue;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return errno;
  }
  return 0;
}

std::string_view cause_code(TroubleCause cause) {
  switch (cause) {
    case TroubleCause::unreachable: return "unreachable";
    case TroubleCause::disk: return "disk";
    case TroubleCause::rights: return "rights";
    case TroubleCause::full: return "full";
    case TroubleCause::held: return "held";
    case TroubleCause::not_writable: return "not_writable";
    case TroubleCause::first_start: return "first_start";
    case TroubleCause::temporary_full: return "temporary_full";
    case TroubleCause::temporary_unusable: return "temporary_unusable";
  }
  return "";
}

Error told_why_unwritable(Error error, const fs::path& file) {
  const bool refused = error.kind == Error::Kind::database &&
                       (error.db_code == SQLITE_CANTOPEN || error.db_code == SQLITE_READONLY);
  if (!refused || cause_of_errno(error.sys_errno)) return error;
  if (const int err = write_refusal_errno(file)) error.sys_errno = err;
  return error;
}

std::optional<TroubleCause> cause_of(const Error& error, const fs::path& file) {
  if (error.kind == Error::Kind::database) {
    switch (error.db_code) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED: return TroubleCause::held;
      case SQLITE_FULL: return TroubleCause::full;
      case SQLITE_READONLY:
      case SQLITE_CANTOPEN:
        if (auto cause = cause_of_errno(error.sys_errno)) return cause;
        if (auto cause = why_not_writable(file)) return cause;
        if (error.db_code == SQLITE_READONLY) return TroubleCause::not_writable;
        return std::nullopt;
      default: break;
    }
  }
  return cause_of_errno(error.sys_errno);
}

}  // namespace harvo::db
