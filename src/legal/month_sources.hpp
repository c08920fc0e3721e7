#pragma once

// The store database's months as the labour-law check and the cost estimate read them: a month's
// worked days on the plan or the actual basis, a month's overtime totals (with the neighbouring
// months, so weeks across its edges are whole), the premium rates, and a report month's check
// input. Everything here only reads.

#include <cstdint>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "legal/check_input.hpp"
#include "legal/labour_cost.hpp"
#include "legal/work_totals.hpp"
#include "model/legal_settings.hpp"
#include "model/replies.hpp"

namespace harvo::legal {

db::Result<std::vector<model::WorkDayRow>> month_work_rows(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                                       bool actual_basis, std::int64_t night_from, std::int64_t night_to);

// The totals of the month itself, counted over the month before, the month and the month after.
db::Result<std::vector<MonthTotal>> month_cost_totals(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                                  bool actual_basis, const model::LegalSettings& settings);

db::Result<std::vector<WageRate>> load_wage_rates(db::Connection& conn);

// Every staff member (retired ones too) and the worked days of the report window.
db::Result<LegalCheckInput> load_check_input(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                         const std::string& basis, const model::LegalSettings& settings);

}  // namespace harvo::legal
