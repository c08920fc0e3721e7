#pragma once

// Filling a month with duties for a selection of member stores. The unlocked duties of those
// stores and that month are thrown away; the month is then built again up to three times, with
// different orders of the days, store by store and day by day, each pick being the candidate
// duty that passes every check, lowers the store's shortfall of the day and scores best. The
// pass with the lowest shortfall over the month is kept and the late tasks are handed out on it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "model/plan_input.hpp"

namespace harvo::company {

inline constexpr std::string_view kGenerateNoStores = "自動作成する店舗を選んでください";

// A new duty (id 0) of the person at the store on the day, with the pattern's times.
Duty duty_from_pattern(const std::vector<EarlyPattern>& early_patterns, const model::PlanInput& plan,
                       std::int64_t store_id, std::int64_t person_id, std::size_t day,
                       const model::ShiftPattern& pattern);

// The time a run may take is looked at only between passes: a run stops starting passes once the
// clock shows more than the limit since its start. Tests give a clock of their own.
struct GenerationClock {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::int64_t limitSeconds = 14;
};

// On success the company's duties and nextId hold the result; on failure nothing changed.
Outcome<void> generate_company_duties(Company& company, const StorePlans& plans,
                                                         const std::vector<std::int64_t>& store_ids,
                                                         std::size_t day_count,
                                                         const GenerationClock& clock = {});

}  // namespace harvo::company
