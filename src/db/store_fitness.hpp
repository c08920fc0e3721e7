#pragma once

// Whether a store database file can serve the program once it is brought to the current schema:
// it has every table and column a fresh store has, the store row, and roles and staff that read.
// A file can carry a recent schema number and still lack what the commands read; restoring such
// a file would leave every screen failing until the next restore.

#include "db/connection.hpp"

namespace harvo::db {

// Migrates a private in-memory copy of `file` (which may be open read-only) and reads it the way
// the store commands do. The file itself is only read.
bool serves_as_store(Connection& file);

}  // namespace harvo::db
