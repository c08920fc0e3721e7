#pragma once

// A database copied page for page through SQLite's backup interface: one state of it, read under
// its locks and with its log, each page read once and written once, free pages too, and nothing of
// its rows parsed or written anew. That is a fraction of the work of a compact copy (VACUUM INTO),
// which builds every table and index again.

#include "db/connection.hpp"

namespace harvo::db {

// Every page of the database `schema` of `from` into the database of `into`, which it replaces. A
// lock that another program holds on `from` is waited for as `from`'s busy handler waits; the
// failure, that one too, is told on `into`.
Result<void> copy_pages(Connection& from, const char* schema, Connection& into);

}  // namespace harvo::db
