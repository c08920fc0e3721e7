#pragma once

// The checks at the head of many command bodies: the month guard and the company-mode guard.

#include <cstdint>
#include <string_view>

#include "commands/bind.hpp"
#include "company/storage/document_store.hpp"
#include "db/connection.hpp"
#include "model/time_checks.hpp"
#include "startup/app_state.hpp"

namespace harvo::commands {

// The month guard and the company-mode question belong to the layers below, which company mode
// shares; the bodies name them as their own.
using company::company_mode_enabled;
using model::kMonthRefused;
using model::month_guard;

inline constexpr std::string_view kCompanyModeRefused = "この操作は複数店舗の管理画面から行ってください";

// Profile 1's database, where the company document lives: the open connection when profile 1 is
// open, else profile 1's file opened into `holder` (closed again when the caller drops it).
Outcome<db::Connection*> profile1_connection(startup::Db& db, db::Connection& holder);

// Passes while company mode is off on the open connection.
Outcome<void> company_mode_guard(db::Connection& conn);

}  // namespace harvo::commands
