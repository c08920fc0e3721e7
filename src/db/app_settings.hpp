#pragma once

// Small settings of the open store as key and text value (table app_setting): decisions of the
// manager and things the program remembers, never business data.

#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace harvo::db {

// The stored value, or `fallback` when there is no row. A read that fails is that failure: a
// setting the disk did not give is not its default.
Result<std::string> read_app_setting(Connection& conn, std::string_view key, std::string_view fallback);

// The same, with `fallback` for a read that fails as well.
std::string get_app_setting(Connection& conn, std::string_view key, std::string_view fallback);

// Inserts or replaces the value.
Result<void> set_app_setting(Connection& conn, std::string_view key, std::string_view value);

}  // namespace harvo::db
