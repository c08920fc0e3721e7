#pragma once

// What the backup check shows of a file that holds a company document: its number of people and
// of duties, or nothing when the document cannot be used (such a file is not offered for restore).

#include <cstdint>
#include <optional>
#include <utility>

#include "db/connection.hpp"
#include "json/parse.hpp"

namespace harvo::company {

// Reads only, every text of the document under `bound`; fits db::CompanyBackupCounts.
std::optional<std::pair<std::int64_t, std::int64_t>> company_backup_counts(db::Connection& conn,
                                                                          const json::Bound& bound);

}  // namespace harvo::company
