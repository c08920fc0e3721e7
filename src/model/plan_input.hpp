#pragma once

// The one picture of a month that planning, diagnosis, the staffing table and the chart work on:
// the days, who may work when, who wishes what, the needs, the rules, and the neighbouring months'
// assignments. Day index i is the (i + 1)-th day of the month everywhere; staff stand in the
// store's staff order. Built from the store database by the plan-input builder; only read here.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/write.hpp"
#include "model/scheduling_rules.hpp"
#include "model/store_records.hpp"

namespace harvo::model {

struct PlanDay {
  std::uint32_t index = 0;  // day of month - 1
  std::string date;         // YYYY-MM-DD
  std::uint32_t weekday = 0;  // 0 = Sunday
  bool open = false;
  std::string kind = "normal";  // "normal", "busy" or "quiet"
  std::string note;
  bool operator==(const PlanDay&) const = default;
};

// One active staff member; every per-day list has one entry per day of the month.
struct PlanStaff {
  Staff staff;
  std::vector<bool> availableDays;
  std::vector<bool> fixedDays;
  std::vector<bool> preferRestDays;
  std::vector<std::optional<std::array<std::int64_t, 2>>> timeWishes;  // [fromMin, toMin]
  bool operator==(const PlanStaff&) const = default;
};

// One legacy need cell of one open day without time-based needs; count is at least 1.
struct PlanNeed {
  std::uint32_t day = 0;
  Id roleId = 0;
  Id patternId = 0;
  std::int64_t count = 0;
  bool operator==(const PlanNeed&) const = default;
};

struct PlanInput {
  SchedulingRules rules;
  std::vector<DayWish> allWishes;  // the month's, then the previous month's, then the next month's
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::vector<PlanDay> days;
  std::vector<Role> roles;
  std::vector<ShiftPattern> patterns;
  std::vector<PlanStaff> staff;
  std::vector<PlanNeed> needs;
  std::vector<CoverageGroup> coverage;
  std::vector<Assignment> adjacentAssignments;  // the previous month's, then the next month's
  bool operator==(const PlanInput&) const = default;
};

// The JSON forms, keys in declared order (the reply of build_plan_input).
void write(json::Writer& w, const PlanDay& d);
void write(json::Writer& w, const PlanStaff& s);
void write(json::Writer& w, const PlanNeed& n);
void write(json::Writer& w, const PlanInput& p);
std::string plan_input_to_json(const PlanInput& p);
// The same document as an in-memory value.
json::Value plan_input_to_value(const PlanInput& p);

// Staff id -> position in `staff` (the first, should an id appear twice).
std::unordered_map<Id, std::size_t> staff_index_by_id(const PlanInput& p);

// The headcount a day needs: a date's own needs first, then the weekday's time-based needs, then
// the legacy cells of the day. A closed day needs nobody.
inline std::int64_t day_need_peak(const PlanInput& plan, std::size_t day) {
  const PlanDay& d = plan.days[day];
  if (!d.open) return 0;
  auto peak = [](const std::vector<TimeNeed>& needs) {
    std::int64_t best = 0;
    bool any = false;
    for (const TimeNeed& n : needs) {
      best = any ? std::max(best, n.total) : n.total;
      any = true;
    }
    return best;
  };
  for (const DateNeeds& dn : plan.rules.dateNeeds) {
    if (dn.date == d.date) return peak(dn.needs);
  }
  if (d.weekday < plan.rules.weekdayNeeds.size() && plan.rules.weekdayNeeds[d.weekday]) {
    return peak(*plan.rules.weekdayNeeds[d.weekday]);
  }
  std::int64_t sum = 0;
  for (const PlanNeed& n : plan.needs) {
    if (n.day == day) sum += n.count;
  }
  return sum;
}

}  // namespace harvo::model
