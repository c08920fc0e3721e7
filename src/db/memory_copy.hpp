#pragma once

// A whole database copied into a private in-memory database, for work that may change what it
// reads but must leave the file it came from as it was.

#include "db/connection.hpp"

namespace harvo::db {

// Every page of `source`, changes still in its log included, copied into a new in-memory database
// that nothing else sees; it takes as much memory as `source` holds. Only a copy of every page
// will do: one cut short (the file busy, say) would be an empty database, which the migrations
// would then make into a fresh store that serves.
Result<Connection> copy_into_memory(Connection& source);

}  // namespace harvo::db
