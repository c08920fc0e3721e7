#pragma once

// A chosen file judged as SQLite parsed it, before anything of it runs: every row of its schema a
// table or index with the statement SQLite itself writes for one, its tables exactly the plain
// tables of a store of ours at the version it claims (and SQLite's own) with exactly our columns,
// and no damage that SQLite's quick check sees. Nothing of its rows is read.

#include <cstdint>

#include "db/connection.hpp"
#include "db/import_failure.hpp"
#include "db/store_shape.hpp"

namespace harvo::db {

// A file as it was judged: its version, the shape of a store of ours at it, and SQLite's mark of
// the file's state at that moment.
struct Judged {
  std::int64_t version = 0;
  const StoreShape* shape = nullptr;
  std::int64_t state = 0;
};

// Judges the file attached as "src" as it stands in the read now open on it.
Imported<Judged> judge(Connection& file, const Reading& reading);

}  // namespace harvo::db
