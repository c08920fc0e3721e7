#pragma once

// The checks at the head of many command bodies: the month guard and the company-mode guard.

#include <cstdint>
#include <string_view>

#include "commands/bind.hpp"
#include "db/connection.hpp"
#include "startup/app_state.hpp"

namespace harvo::commands {

inline constexpr std::string_view kMonthRefused = "その年月は開けません。「前の月」「次の月」で移動してください。";
inline constexpr std::string_view kCompanyModeRefused = "この操作は複数店舗の管理画面から行ってください";

// Whether the connection's database holds the company document (company mode is on when
// profile 1's does). A failure answers the user's text.
Outcome<bool> company_mode_enabled(db::Connection& conn);

// Profile 1's database, where the company document lives: the open connection when profile 1 is
// open, else profile 1's file opened into `holder` (closed again when the caller drops it).
Outcome<db::Connection*> profile1_connection(startup::Db& db, db::Connection& holder);

// Passes for 2000 <= year <= 2100 and 1 <= month <= 12.
Outcome<void> month_guard(std::int32_t year, std::uint32_t month);

// Passes while company mode is off on the open connection.
Outcome<void> company_mode_guard(db::Connection& conn);

}  // namespace harvo::commands
