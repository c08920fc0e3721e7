#pragma once

// SQL access to coverage groups: named sets of roles of which a least number must work on each
// kind of day.

#include <cstdint>
#include <vector>

#include "db/connection.hpp"
#include "model/store_records.hpp"

namespace harvo::db {

// One transaction: the group row, its role links (ids without a role skipped) and its three
// counts. An id that names no group fails on the links' foreign key and writes nothing.
Result<std::int64_t> upsert_coverage_group(Connection& conn, const model::CoverageGroupInput& group);
// By sort order and id.
Result<std::vector<model::CoverageGroup>> read_coverage_groups(Connection& conn);
Result<void> remove_coverage_group(Connection& conn, std::int64_t group_id);

}  // namespace harvo::db
