#pragma once

// The month of the company as the screens show it, built afresh from the saved document and every
// member store's tables. It only reads.

#include <cstdint>
#include <string>

#include "company/records/view.hpp"
#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

// `conn` is profile 1's open store database (caller holds the Db mutex). The first failure is the
// answer; there is no partial view.
Outcome<CompanyView> build_company_view(db::Connection& conn, std::int32_t year,
                                                           std::uint32_t month);

}  // namespace harvo::company
