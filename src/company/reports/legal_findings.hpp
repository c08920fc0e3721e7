#pragma once

// The labour-law check for a company: the limits apply to a person as a whole, so each person is
// checked once over the work of every store, by the settings of the home store, and the results
// are joined into one report in the order of the people list.

#include <cstdint>
#include <string>
#include <vector>

#include "company/records.hpp"
#include "company/reports/member_settings.hpp"
#include "legal/labour_check.hpp"
#include "model/replies.hpp"

namespace harvo::company {

// The whole months a report month's check reads: at least one month back, as far back as the
// averaging span and the agreement year need, and through the month after.
struct LegalWindow {
  std::string firstDate;  // YYYY-MM-DD
  std::string lastDate;
  std::int64_t firstDay = 0;  // epoch days
  std::int64_t lastDay = 0;
};

LegalWindow legal_window(std::int32_t year, std::uint32_t month, const model::LegalSettings& settings);

// `rows` are the worked days of every date of the document. Persons whose home store has no
// settings are left out (the reports refuse such documents first).
legal::LegalReport company_legal_findings(const std::vector<Person>& people, const std::vector<model::WorkDayRow>& rows,
                                          const MemberSettingsMap& settings, std::int32_t year, std::uint32_t month,
                                          const std::string& basis);

}  // namespace harvo::company
