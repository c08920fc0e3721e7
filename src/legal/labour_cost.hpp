#pragma once

// The month's labour cost per person: base pay for the worked minutes, the premiums for night
// work, overtime, overtime beyond the high-rate threshold and legal-holiday work, and the monthly
// wage, commute fees and allowance. One computation for the store's work report and the company's
// cost report, so both give the same yen for the same minutes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/legal_settings.hpp"
#include "model/replies.hpp"
#include "model/store_records.hpp"

namespace harvo::legal {

struct WageRate {
  std::string key;  // "overtime", "overtime_over", "night" or "holiday"
  std::optional<double> rate;
  bool operator==(const WageRate&) const = default;
};

// The four premium rates of the settings, in the order overtime, overtime_over, night, holiday.
std::vector<WageRate> wage_rates_from_settings(const model::LegalSettings& settings);

// The reply form of the rates: key and rate, the rate null when absent or not finite.
std::vector<std::pair<std::string, std::optional<double>>> wage_rate_pairs(const std::vector<WageRate>& rates);

struct CostTotals {
  std::int64_t staffId = 0;
  std::int64_t overtimeMin = 0;
  std::int64_t overtimeOverMin = 0;
  std::int64_t holidayMin = 0;
  bool operator==(const CostTotals&) const = default;
};

// Minutes of overtime and of legal-holiday work of a month as the cost counts them.
CostTotals cost_totals_of(std::int64_t staff_id, std::int64_t overtime_min, std::int64_t holiday_min,
                          std::int64_t over_threshold_min);

// Every money figure is rounded half away from zero and held inside the 64-bit range; a rate that
// is absent, not finite or too small to pay anything adds no premium.
model::CostRow compute_cost_row(const model::Staff& staff, const std::vector<model::WorkDayRow>& rows,
                                const std::vector<WageRate>& rates, const CostTotals& totals);

model::CostSummary build_cost_summary(const std::vector<model::Staff>& staff, const std::vector<model::WorkDayRow>& rows,
                                      const std::vector<WageRate>& rates, const std::string& basis,
                                      const std::vector<CostTotals>& totals);

}  // namespace harvo::legal
