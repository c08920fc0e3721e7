#pragma once

// What a store of ours holds at each schema version, as our own migrations make it: its tables
// with their columns and the names of its indexes. A file from elsewhere is read against it, so
// that only rows of tables we know, in columns we know, are ever taken from it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace harvo::db {

// The table that holds a store's schema version: read to judge a file, never taken as its rows.
inline constexpr std::string_view kVersionTable = "schema_version";

struct StoreShape {
  // Every table of ours (schema_version included) with its column names, sorted.
  std::map<std::string, std::set<std::string>> tables;
  // The indexes our migrations name; SQLite's own for keys are not listed.
  std::set<std::string> indexes;
};

// The shape at `version`, 1 to kSchemaVersion; nothing for any other number. Made once per
// process by running the migrations step by step on a private database in memory.
const StoreShape* store_shape(std::int64_t version);

// A table, column or index name quoted for a statement. Names come from our own migrations; quoted
// all the same, as any identifier in built SQL is.
std::string identifier(std::string_view name);

}  // namespace harvo::db
