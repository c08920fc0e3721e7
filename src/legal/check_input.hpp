#pragma once

// Which months a labour-law report of one month reads, and how their worked days become the
// check's input: every earlier month of the agreement year and of the longest averaging window,
// the month itself, and the month after it so that weeks crossing the month's end are complete.

#include <cstdint>
#include <string>
#include <vector>

#include "legal/labour_check.hpp"
#include "model/calendar.hpp"
#include "model/legal_settings.hpp"
#include "model/replies.hpp"
#include "model/store_records.hpp"

namespace harvo::legal {

// The months to read, oldest first: `months_to_look_back` months before the report month, the
// report month and the month after it (at most 13).
std::vector<model::YearMonth> report_window(std::int32_t year, std::uint32_t month, const model::LegalSettings& settings);

struct MonthRows {
  model::YearMonth month;
  std::vector<model::WorkDayRow> rows;
};

// The check's input from the worked days of the window's months (oldest first).
LegalCheckInput assemble_check_input(std::vector<model::Staff> staff, const std::vector<MonthRows>& window,
                                     std::int32_t year, std::uint32_t month, std::string basis,
                                     const model::LegalSettings& settings);

}  // namespace harvo::legal
