#pragma once

// The single-store methods the company screens run on one member store's in-memory copy: the
// same database code as the store's own commands, with the company's people, wishes and duties
// standing in where the copy's own tables no longer speak for the store.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/value.hpp"
#include "model/store_records.hpp"

namespace harvo::company {

struct Company;

inline constexpr std::string_view kUnknownStoreMethod = "この操作は複数店舗の画面から行ってください";

// Only these change the store; the others only read and are never saved.
bool is_write_method(std::string_view method);

// Runs one method on `store` (the member's in-memory database). `args` holds its arguments by key;
// `company` is read only. The value is the JSON form the store's own command of that name answers.
Outcome<json::Value> run_store_method(db::Connection& store, std::string_view method,
                                                         const json::Value& args, const Company& company,
                                                         std::int64_t store_id, std::int32_t year,
                                                         std::uint32_t month);

// The first cell whose count is outside 0..300 or whose role or pattern the store lacks (active or
// not) refuses the whole list.
Outcome<void> validate_store_method_input(db::Connection& store,
                                                             const std::vector<model::NeedCell>& cells);

}  // namespace harvo::company
