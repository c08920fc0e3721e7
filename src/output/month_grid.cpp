/*
 * Indexes a month's rows by person and date, and the plan's patterns by id, for constant lookups.
 * It also sums each person's working days and hours over the plan's open days. The plan and every
 * row must outlive the grid, because it keeps references and pointers into them.
 */
#include "output/month_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace harvo::output {

MonthGrid::MonthGrid(const model::PlanInput& plan, const std::vector<model::Assignment>& rows) : plan_(plan) {
  // try_emplace keeps the first row for a duplicate key. The key's string_view points into that
  // row's date, so the row must stay in place.
  for (const model::Assignment& r : rows) first_row_.try_emplace({r.staffId, std::string_view(r.date)}, &r);
  for (const model::ShiftPattern& p : plan.patterns) patterns_.try_emplace(p.id, &p);
}

const model::Assignment* MonthGrid::row(model::Id staff_id, std::string_view date) const {
  auto it = first_row_.find({staff_id, date});
  return it == first_row_.end() ? nullptr : it->second;
}

const model::ShiftPattern* MonthGrid::pattern(model::Id id) const {
  auto it = patterns_.find(id);
  return it == patterns_.end() ? nullptr : it->second;
}

MonthGrid::Totals MonthGrid::totals(model::Id staff_id) const {
  Totals t;
  for (const model::PlanDay& day : plan_.days) {
    if (!day.open) continue;
    const model::Assignment* r = row(staff_id, day.date);
    if (!r) continue;
    std::int64_t minutes = 0;
    if (r->kind == "pattern") {
      if (const model::ShiftPattern* p = pattern(r->patternId.value_or(0))) {
        // A pattern from 540 to 1080 with a 60-minute break gives 480 minutes, or 8 hours. A
        // negative result counts as 0.
        minutes = std::max<std::int64_t>(0, p->endMin - p->startMin - p->breakMin);
      }
    } else if (r->kind == "custom") {
      if (r->fromMin && r->toMin) {
        // The inner clamp stops reversed times from making the break subtract further. From 600 to
        // 540 with a 30-minute break counts 0, not -90.
        minutes = std::max<std::int64_t>(0, std::max<std::int64_t>(0, *r->toMin - *r->fromMin) - r->breakMin.value_or(0));
      }
    } else {
      // Rows of any other kind, such as rest, count neither as a day nor as hours.
      continue;
    }
    t.days += 1;
    t.hours += static_cast<double>(minutes) / 60.0;
  }
  return t;
}

std::int64_t round_hours(double hours) {
  double r = std::round(hours);
  // NaN is the only value that is unequal to itself; it gives 0.
  if (!(r == r)) return 0;
  // Both bounds lie just inside the int64 range, so the cast below is always defined, and anything
  // beyond them saturates.
  if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

}  // namespace harvo::output
