#pragma once

// The store database's schema, built only by running the numbered migrations in order. A
// database's version is the largest number recorded in `schema_version`.
//
// Column order is part of the stored format (table snapshots are exported and reloaded by
// position), so a migration only ever appends columns.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "db/connection.hpp"

namespace harvo::db {

inline constexpr int kSchemaVersion = 14;

// The scripts of versions 1..kSchemaVersion; element i is version i + 1.
std::span<const std::string_view> migration_scripts();

// Brings the database to `version` (kSchemaVersion unless a store of an older version is being
// made), one transaction per step. Stops at the first failing step and returns its error; earlier
// steps stay committed. A database at `version` or newer is left untouched.
Result<void> run_migrations(Connection& conn, int version = kSchemaVersion);

// Applies one step atomically: the script and the record of its number in one transaction.
Result<void> apply_migration(Connection& conn, int version, std::string_view script);

// The largest version recorded in `schema_version` of the database `schema` ("main", or one
// attached), read from the table's own rows (no index a file may carry is used); nothing when
// the table holds no row.
Result<std::optional<std::int64_t>> recorded_schema_version(Connection& conn, std::string_view schema = "main");
// recorded_schema_version, 0 when none is recorded.
Result<std::int64_t> schema_version(Connection& conn, std::string_view schema = "main");

}  // namespace harvo::db
