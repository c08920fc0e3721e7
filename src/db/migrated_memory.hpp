#pragma once

// A fresh in-memory store database at the current schema, without running the migrations each
// time: they run once per process on a private database whose image is then copied into every
// new one. Copies are made often (a member store's tables are reloaded for each company view),
// and the migrations cost several times what the copy does.

#include "db/connection.hpp"

namespace harvo::db {

// Equal, table for table and row for row, to Connection::open_memory() followed by
// run_migrations(). Nothing of it reaches disk.
Result<Connection> open_migrated_memory();

}  // namespace harvo::db
