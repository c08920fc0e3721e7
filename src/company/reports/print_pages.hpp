#pragma once

// The company's printable pages of one month: one SVG text per A4 landscape page, of three kinds.
// "store" gives every selected store its own pages, "overview" places the store blocks one after
// another while they fit, "person" lists one person's duties in all stores with the month's totals.
// Pages are built afresh from the stored document on every call and never stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "startup/app_state.hpp"

namespace harvo::company {

// The pages of a loaded document (the month is checked here too).
Outcome<std::vector<std::string>> company_print_pages(const Company& company, std::int32_t year,
                                                                         std::uint32_t month, std::string_view kind,
                                                                         const std::vector<std::int64_t>& storeIds,
                                                                         std::optional<std::int64_t> personId);

// Loads the stored document with the Db mutex held until the pages are complete.
Outcome<std::vector<std::string>> company_print(startup::Db& db, std::int32_t year,
                                                                   std::uint32_t month, std::string_view kind,
                                                                   const std::vector<std::int64_t>& storeIds,
                                                                   std::optional<std::int64_t> personId);

}  // namespace harvo::company
