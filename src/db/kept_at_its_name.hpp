#pragma once

// A store file is written in place, through the descriptor SQLite opened it with. Another program
// may meanwhile put another file under the store's name, or move the file away (another account's
// restore on a shared folder, a sync program, a copy put back by hand): the connection would go on
// writing a file that no start opens again, and every save it answered "ok" would be gone at the
// next start. So a connection that writes a store file asks, before each commit of a write, whether
// the store's name still holds the very file it has open, and where it does not, the commit is
// rolled back and refused in words that say so (store_replaced_error). The program's own restore
// closes its connection before it replaces the file and opens the new one anew, so its own
// replacement is never taken for another's.

#include "db/connection.hpp"

namespace harvo::db {

// `conn` has just opened a store file for writing. The name of the file, as SQLite resolved it (the
// end of any link at the store's name), is asked through its folder as held now
// (files/held_name.hpp), and what it holds compared, by device and inode, with the file SQLite
// opened: one look-up a write, none for a read. Fails only where the folder cannot be held.
Result<void> keep_at_its_name(Connection& conn);

}  // namespace harvo::db
