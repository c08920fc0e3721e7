#pragma once

// Filling a jinjer attendance template with the planned duties of one member store for one month.
// Each employee row is matched to a person through the jinjer employee id of the person's profile;
// each day cell gets that day's times at the store, an empty text (working at another store) or
// "休み". The result is the whole file again, as Shift_JIS bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

Outcome<std::string> export_jinjer_csv(const Company& company, std::int32_t year,
                                                          std::uint32_t month, std::int64_t storeId,
                                                          std::string_view template_bytes);

}  // namespace harvo::company
