/*
 * Produces one row per person and open plan day. The times come from the person's cell, either a
 * custom time or a shift pattern, and on the actual basis a recorded actual work for the same
 * person and date overrides whichever fields it has. Cells and records are first indexed by staff
 * id and date. Work minutes are the span minus the break, floored at zero. Night minutes are the
 * span's overlap with the night windows, capped at the work minutes.
 */
#include "legal/work_rows.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "legal/saturating.hpp"

namespace harvo::legal {

namespace {

struct DayTimes {
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  std::int64_t breakMin = 0;
  // A day that stays uncounted gives no row.
  bool counted = false;  // planned, or taken over by an actual record
};

// A missing cell, another kind, or a pattern id absent from plan.patterns leaves the day
// uncounted. A custom cell takes its times as stored, and a missing break as 0.
DayTimes planned_times(const model::Assignment* cell, const model::PlanInput& plan) {
  DayTimes t;
  if (!cell) return t;
  if (cell->kind == "custom") {
    t.start = cell->fromMin;
    t.end = cell->toMin;
    t.breakMin = cell->breakMin.value_or(0);
    t.counted = true;
  } else if (cell->kind == "pattern" && cell->patternId) {
    for (const model::ShiftPattern& p : plan.patterns) {
      if (p.id != *cell->patternId) continue;
      t.start = p.startMin;
      t.end = p.endMin;
      t.breakMin = p.breakMin;
      t.counted = true;
      break;
    }
  }
  return t;
}

// The first record of each person and date; later duplicates are ignored, as a list search would.
template <class Rec>
std::map<std::pair<std::int64_t, std::string_view>, const Rec*> first_by_person_and_date(const std::vector<Rec>& list) {
  std::map<std::pair<std::int64_t, std::string_view>, const Rec*> index;
  // try_emplace keeps the first entry for a key. The string_view keys point into the list's own
  // strings, so the index is usable only while that list lives unchanged.
  for (const Rec& r : list) index.try_emplace({r.staffId, std::string_view(r.date)}, &r);
  return index;
}

template <class Rec>
const Rec* find(const std::map<std::pair<std::int64_t, std::string_view>, const Rec*>& index, std::int64_t staff,
                std::string_view date) {
  auto it = index.find({staff, date});
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

std::int64_t night_minutes(std::int64_t start, std::int64_t end, std::int64_t work_min, std::int64_t night_from,
                           std::int64_t night_to) {
  std::int64_t sum = 0;
  // Three windows a day apart catch work before and after midnight. With night 1320 to 1740 and
  // work 1200 to 1560, k = 0 overlaps 240 minutes and the others give none. Work from 0 to 300
  // instead overlaps the k = −1 window (−120 to 300) by 300.
  for (std::int64_t k = -1; k <= 1; ++k) {
    const std::int64_t ws = sat_add(night_from, 1440 * k);
    const std::int64_t we = sat_add(night_to, 1440 * k);
    const std::int64_t overlap = sat_sub(std::min(we, end), std::max(ws, start));
    if (overlap > 0) sum = sat_add(sum, overlap);
  }
  return std::min(work_min, sum);
}

std::vector<model::WorkDayRow> build_work_rows(const model::PlanInput& plan,
                                               const std::vector<model::Assignment>& month_rows,
                                               const std::vector<model::ActualWork>& actual, std::int64_t night_from,
                                               std::int64_t night_to, bool actual_basis) {
  const auto cells = first_by_person_and_date(month_rows);
  const auto records = first_by_person_and_date(actual);

  std::vector<model::WorkDayRow> out;
  for (const model::PlanStaff& ps : plan.staff) {
    const std::int64_t id = ps.staff.id;
    for (const model::PlanDay& day : plan.days) {
      if (!day.open) continue;
      // Starting from the planned times lets an actual record that lacks a start, end or break
      // keep the planned value.
      DayTimes t = planned_times(find(cells, id, day.date), plan);
      bool is_actual = false;
      if (actual_basis) {
        if (const model::ActualWork* a = find(records, id, day.date)) {
          // A record marked not worked drops the day even when it was planned.
          if (!a->worked) continue;
          if (a->startMin) t.start = a->startMin;
          if (a->endMin) t.end = a->endMin;
          if (a->breakMin) t.breakMin = *a->breakMin;
          t.counted = true;
          is_actual = true;
          if (!t.end) continue;
        }
      }
      // Days with neither a cell nor an actual record, or without a start or an end, give no row.
      if (!t.counted || !t.start || !t.end) continue;

      model::WorkDayRow row;
      row.staffId = id;
      row.date = day.date;
      row.day = day.index;
      row.worked = true;
      row.startMin = t.start;
      row.endMin = t.end;
      row.breakMin = t.breakMin;
      // For example, 540 to 1080 with a 60-minute break gives 480. An end before the start gives a
      // span of 0, and a break longer than the span gives 0 rather than a negative figure.
      row.workMin = std::max<std::int64_t>(sat_sub(std::max<std::int64_t>(sat_sub(*t.end, *t.start), 0), t.breakMin), 0);
      row.nightMin = night_minutes(*t.start, *t.end, row.workMin, night_from, night_to);
      row.isActual = is_actual;
      out.push_back(std::move(row));
    }
  }
  return out;
}

}  // namespace harvo::legal
