#pragma once

// A chosen file attached read-only, as "src", to a private connection of its own, so that the
// store being filled can be attached beside it later and written while the file is only read.
// Before SQLite parses the file's schema, the connection's limits are set to what a store of ours
// needs, and the schema is loaded under a small budget of work (schema_budget.hpp).

#include "db/connection.hpp"
#include "db/import_failure.hpp"

namespace harvo::db {

// Sets the connection's limits to what the schema of a store of ours needs of SQLite, with a wide
// margin, and nothing more.
void limit_to_store_needs(Connection& conn);

// Attaches what `reading` reads as "src". SQLite closes a file that it could not attach, and with
// it what the file remembered of its disk; a failure it names as damage, of a file that reads
// whole, is tried once more: a file that attaches then had a read fail and answer when tried
// again, which is its disk's.
Imported<void> attach_file(Connection& conn, const Reading& reading);

}  // namespace harvo::db
