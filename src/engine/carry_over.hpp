#pragma once

// The carry-over draft: last month's pattern shifts moved onto this month by weekday, the first
// Monday from the first Monday, the second from the second, and so on. Never stored; the carry
// preview counts it and carrying last month over hands it to the planner as hints.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/store_records.hpp"

namespace harvo::engine {

// (this month's date, last month's source date) for every day of this month, in day order. A
// fifth weekday of this month that last month lacks wraps round to last month's first.
std::vector<std::pair<std::string, std::string>> carry_day_mapping(std::int32_t year, std::uint32_t month,
                                                                   std::int32_t prev_year, std::uint32_t prev_month);

// Copies of last month's "pattern" rows on each target date, in day order and then in the rows'
// own order; custom and rest rows are not carried.
std::vector<model::Assignment> carry_draft(std::int32_t year, std::uint32_t month, std::int32_t prev_year,
                                           std::uint32_t prev_month, const std::vector<model::Assignment>& last_rows);

}  // namespace harvo::engine
