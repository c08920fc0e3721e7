#pragma once

// Hours actually worked, kept only for the days that went differently from the plan
// (`actual_work`); a person and date without a row worked as planned.

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "model/store_records.hpp"

namespace harvo::db {

// The month's rows, ordered by date, then staff id.
Result<std::vector<model::ActualWork>> list_actual_work(Connection& conn, std::int32_t year, std::uint32_t month);

// Writes the whole row of that person and date, replacing any row already there.
Result<void> upsert_actual_work(Connection& conn, const model::ActualWork& a);

// Returns the day to the plan; removing a row that is not there is no failure.
Result<void> delete_actual_work(Connection& conn, std::int64_t staff_id, std::string_view date);

}  // namespace harvo::db
