#pragma once

// What the people of the company cost in one month: each person's cost computed once over the work
// in every store with the home store's rates, then shared out over the stores in proportion to the
// minutes worked there, so the stores add up exactly to the person. Refused while work overlaps
// anywhere from the month before to the month after, so that nothing is counted twice.

#include <cstdint>
#include <string>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::company {

inline constexpr std::string_view kOverlapBlocksCost = "二重計上を防ぐため、人件費は重複を直してから表示します。";

// The reply with every object's keys in ascending byte order, or the user's text.
Outcome<json::Value> company_cost_report(const Company& company, std::int32_t year,
                                                            std::uint32_t month, const json::Value& payload);

}  // namespace harvo::company
