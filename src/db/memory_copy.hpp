#pragma once

// Copies of a whole database made in the program's own memory, so that nothing but the file the
// copy is meant for is ever opened by name for it.

#include <string>

#include "db/connection.hpp"

namespace harvo::db {

// Every page of `source`, copied into a new in-memory database that nothing else sees. Only a
// copy of every page will do: one cut short (the file busy, say) would be an empty database,
// which the migrations would then make into a fresh store that serves.
Result<Connection> copy_into_memory(Connection& source);

// The bytes of a complete, compact database file holding what `source` holds (changes still in
// its log included), standing alone: no log belongs to it.
Result<std::string> compact_file_image(Connection& source);

}  // namespace harvo::db
