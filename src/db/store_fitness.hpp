#pragma once

// Whether a store database file can serve the program once it is brought to the current schema:
// it has every table and column a fresh store has and no object a fresh store lacks (no trigger,
// view, other table or other index, nor an index of ours changed), the store row, and roles and
// staff that read. A file can carry a recent schema number and still lack what the commands read;
// restoring such a file would leave every screen failing until the next restore. A copy handed
// over from elsewhere can also carry SQL of its own that would run on every save from then on.

#include "db/connection.hpp"

namespace harvo::db {

// Migrates a private in-memory copy of `file` (which may be open read-only) and reads it the way
// the store commands do. The file itself is only read.
bool serves_as_store(Connection& file);

}  // namespace harvo::db
