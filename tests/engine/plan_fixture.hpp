#pragma once

// A plan input made by hand for the pure planning helpers: the days of a real month, all open,
// with staff available every day. Tests change what they need.

#include <string>
#include <vector>

#include "model/calendar.hpp"
#include "model/plan_input.hpp"

namespace harvo::testing {

inline model::PlanInput month_plan(std::int32_t year, std::uint32_t month) {
  model::PlanInput p;
  p.year = year;
  p.month = month;
  const std::uint32_t n = model::days_in_month(year, month);
  for (std::uint32_t d = 1; d <= n; ++d) {
    model::PlanDay day;
    day.index = d - 1;
    day.date = model::format_date_text({year, month, d});
    day.weekday = model::weekday_of_date({year, month, d});
    day.open = true;
    p.days.push_back(day);
  }
  return p;
}

inline model::PlanStaff& add_person(model::PlanInput& p, std::int64_t id, std::vector<std::int64_t> roles = {}) {
  model::PlanStaff s;
  s.staff.id = id;
  s.staff.name = "staff" + std::to_string(id);
  s.staff.status = "active";
  s.staff.availableWeekdays = 127;
  s.staff.roleIds = std::move(roles);
  const std::size_t n = p.days.size();
  s.availableDays.assign(n, true);
  s.fixedDays.assign(n, false);
  s.preferRestDays.assign(n, false);
  s.timeWishes.assign(n, std::nullopt);
  p.staff.push_back(std::move(s));
  return p.staff.back();
}

// GCC 12 at -O3 sees an overlap in std::string's insert that cannot happen (its bug 105651); it
// places the warning at the end of this function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
inline model::ShiftPattern& add_pattern(model::PlanInput& p, std::int64_t id, std::int64_t start, std::int64_t end,
                                        std::int64_t brk = 0) {
  p.patterns.push_back({id, "p" + std::to_string(id), start, end, brk, id});
  return p.patterns.back();
}
#pragma GCC diagnostic pop

inline model::Assignment pattern_shift(std::int64_t staff, std::string date, std::int64_t pattern) {
  model::Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "pattern";
  a.patternId = pattern;
  return a;
}

inline model::Assignment custom_shift(std::int64_t staff, std::string date, std::optional<std::int64_t> from,
                                      std::optional<std::int64_t> to, std::optional<std::int64_t> brk = std::nullopt) {
  model::Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "custom";
  a.fromMin = from;
  a.toMin = to;
  a.breakMin = brk;
  return a;
}

inline model::Assignment rest_row(std::int64_t staff, std::string date) {
  model::Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "rest";
  return a;
}

}  // namespace harvo::testing
