#pragma once

// What the chart and the workbook both read from a month: the row of a person on a day, the
// pattern of a row, and a person's working days and hours.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "model/plan_input.hpp"

namespace harvo::output {

class MonthGrid {
 public:
  MonthGrid(const model::PlanInput& plan, const std::vector<model::Assignment>& rows);

  // The first row of that person on that date, or null.
  const model::Assignment* row(model::Id staff_id, std::string_view date) const;
  // The plan's pattern with that id, or null.
  const model::ShiftPattern* pattern(model::Id id) const;

  struct Totals {
    std::int64_t days = 0;
    double hours = 0;  // not rounded
  };
  // Open days with a "pattern" or "custom" row; hours from the plan's pattern times (0 for a
  // pattern missing from the list) or the custom row's own times.
  Totals totals(model::Id staff_id) const;

 private:
  const model::PlanInput& plan_;
  std::map<std::pair<model::Id, std::string_view>, const model::Assignment*> first_row_;
  std::map<model::Id, const model::ShiftPattern*> patterns_;
};

// Half away from zero, as a whole number of hours.
std::int64_t round_hours(double hours);

}  // namespace harvo::output
