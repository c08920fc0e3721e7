#pragma once

// The month's work across the company: per person and date what was planned and what counts on
// the chosen basis, with the recorded actual day, the joined labour-law findings, the overlap
// warnings that touch the month and the number of recorded days. It only reads the document.

#include <cstdint>
#include <string>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::company {

inline constexpr std::string_view kChooseBasis = "予定か実績を選んでください";

// The payload's basis: exactly "plan" or "actual".
Outcome<std::string> read_basis_arg(const json::Value& payload);

// The reply with every object's keys in ascending byte order, or the user's text.
Outcome<json::Value> company_work_report(const Company& company, const json::Value& payload,
                                                            std::int32_t year, std::uint32_t month);

}  // namespace harvo::company
