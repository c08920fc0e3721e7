#include "db/file_fault.hpp"

#include <sqlite3.h>

namespace harvo::db {

bool file_at_fault(const Error& error) {
  if (error.kind != Error::Kind::database) return false;
  switch (error.db_code) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return error.sys_errno == 0;  // with a number, a read the disk failed
    // A migration's statement refused by the schema or the rows the file holds.
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG: return true;
    default: return false;
  }
}

}  // namespace harvo::db
