/*
 * Answers questions about a person's work in the months just before and after the planned one,
 * read from the plan's neighbouring-month assignments; a rest entry never counts as work.
 */
#include "engine/plan_day.hpp"

#include "model/calendar.hpp"

namespace harvo::engine {

namespace {

// The window of a neighbouring-month shift, in minutes from its own midnight.
std::optional<std::pair<std::int64_t, std::int64_t>> window_of(const model::PlanInput& plan,
                                                               const model::Assignment& a) {
  // A custom row missing either bound, or a pattern id that names no pattern, yields no window.
  if (a.kind == "custom" && a.fromMin && a.toMin) return std::pair{*a.fromMin, *a.toMin};
  if (a.kind == "pattern" && a.patternId) {
    for (const auto& p : plan.patterns) {
      if (p.id == *a.patternId) return std::pair{p.startMin, p.endMin};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<model::Assignment> adjacent_month_shift(const model::PlanInput& plan, std::int64_t staff_id,
                                                      bool previous) {
  model::Date wanted;
  if (previous) {
    auto pm = model::previous_month(plan.year, plan.month);
    wanted = {pm.year, pm.month, model::days_in_month(pm.year, pm.month)};
  } else {
    auto nm = model::next_month(plan.year, plan.month);
    wanted = {nm.year, nm.month, 1};
  }
  const std::string date = model::format_date_text(wanted);
  for (const auto& a : plan.adjacentAssignments) {
    if (a.staffId == staff_id && a.date == date && a.kind != "rest") return a;
  }
  return std::nullopt;
}

bool fits_adjacent_months(const model::PlanInput& plan, std::int64_t staff_id, std::size_t day, std::int64_t start,
                          std::int64_t end) {
  if (day == 0) {
    if (auto prev = adjacent_month_shift(plan, staff_id, true)) {
      // The earlier shift's end is on the previous day's clock; subtracting 1440 puts it on this
      // day's, so an end of 1500 becomes 60 and a start at 30 overlaps it.
      if (auto w = window_of(plan, *prev); w && start < w->second - 1440) return false;
    }
  }
  if (day + 1 == plan.days.size()) {
    if (auto next = adjacent_month_shift(plan, staff_id, false)) {
      // Likewise this shift's end moves onto the next day's clock: an end of 1560 becomes 120, so
      // a next-month shift starting at 60 would overlap.
      if (auto w = window_of(plan, *next); w && !(w->first >= end - 1440)) return false;
    }
  }
  return true;
}

std::set<std::string> adjacent_work_dates(const model::PlanInput& plan, std::int64_t staff_id) {
  std::set<std::string> out;
  for (const auto& a : plan.adjacentAssignments) {
    if (a.staffId == staff_id && a.kind != "rest") out.insert(a.date);
  }
  return out;
}

}  // namespace harvo::engine
