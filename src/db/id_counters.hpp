#pragma once

// The id counters of a chosen file's tables (SQLite's AUTOINCREMENT sequences), carried into the
// store made from it, so that no id the file gave out is given again.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.hpp"
#include "db/import_failure.hpp"

namespace harvo::db {

// The id counters of a file's tables, by table name.
using Counters = std::vector<std::pair<std::string, std::int64_t>>;

// The counters of the file attached as "src", table by table.
Imported<Counters> read_counters(Connection& file, const Reading& reading);

// Sets the counters of the store `into`: each is raised to its table's largest id, and one that is
// absurd (far beyond the largest id: a fault, or made to stop every save) falls back to it.
Imported<void> carry_counters(const Counters& counters, Connection& into, const Deadline& deadline);

}  // namespace harvo::db
