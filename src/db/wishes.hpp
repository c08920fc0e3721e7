#pragma once

// The staff's day wishes: at most one per person and date (`day_wish`).

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "model/store_records.hpp"

namespace harvo::db {

// The month's wishes, ordered by date, then staff id.
Result<std::vector<model::DayWish>> list_month_wishes(Connection& conn, std::int32_t year, std::uint32_t month);

// Writes the person's wish of that date, replacing kind and both times of any wish already there.
// The kind is stored as given.
Result<void> upsert_day_wish(Connection& conn, const model::DayWish& w);

// Removes the person's wish of that date; removing a wish that is not there is no failure.
Result<void> delete_day_wish(Connection& conn, std::int64_t staff_id, std::string_view date);

}  // namespace harvo::db
