/*
 * Turns worked-day rows into dated entries, then sums them per person by week and by calendar
 * month. The weekly totals group entries by staff id and week index. The monthly totals recompute
 * those weeks and add each week's weekly excess to the month of its seventh day. The daily excess
 * of each entry goes to the entry's own month instead. With flex work set, neither excess is
 * counted, and every sum saturates.
 */
#include "legal/work_totals.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "legal/saturating.hpp"
#include "model/calendar.hpp"

namespace harvo::legal {

namespace {

// Minutes beyond the daily limit on a day that is inside the limits at all.
std::int64_t daily_excess(const LegalDayEntry& e, const model::LegalSettings& s) {
  // The legal holiday is outside both limits; its minutes are summed separately as holiday work.
  if (e.legalHoliday) return 0;
  return std::max<std::int64_t>(0, sat_sub(e.workMin, s.dailyLimitMin));
}

}  // namespace

std::vector<LegalDayEntry> legal_day_entries(const std::vector<model::WorkDayRow>& rows,
                                             const model::LegalSettings& settings) {
  std::vector<LegalDayEntry> out;
  out.reserve(rows.size());
  for (const model::WorkDayRow& r : rows) {
    auto d = model::parse_date_text(r.date);
    // A row whose date text does not parse is dropped without an error.
    if (!d) continue;
    LegalDayEntry e;
    e.date = r.date;
    e.staffId = r.staffId;
    e.weekday = model::weekday_of_date(*d);
    e.weekIndex = model::week_index(model::epoch_day(*d), settings.weekStart);
    e.workMin = r.workMin;
    e.nightMin = r.nightMin;
    e.breakMin = r.breakMin;
    e.year = d->year;
    e.month = d->month;
    e.day = d->day;
    // With no legal-holiday weekday set, no day is a legal holiday.
    e.legalHoliday = settings.legalHolidayWeekday && *settings.legalHolidayWeekday == e.weekday;
    e.isActual = r.isActual;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<WeekTotal> weekly_work_totals(const std::vector<LegalDayEntry>& entries, const model::LegalSettings& settings,
                                          std::int64_t period_start, std::int64_t period_end) {
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<const LegalDayEntry*>> groups;
  // The map orders groups by staff id, then week index. The pointers borrow from `entries`, which
  // outlives this function's use of them.
  for (const LegalDayEntry& e : entries) groups[{e.staffId, e.weekIndex}].push_back(&e);

  std::vector<WeekTotal> out;
  out.reserve(groups.size());
  for (const auto& [key, group] : groups) {
    WeekTotal w;
    w.staffId = key.first;
    w.weekIndex = key.second;
    std::int64_t daily = 0;
    for (const LegalDayEntry* e : group) {
      if (!e->legalHoliday) w.weekMin = sat_add(w.weekMin, e->workMin);
      daily = sat_add(daily, daily_excess(*e, settings));
      if (e->workMin > 0) ++w.workedDays;
    }
    if (!settings.flexWork) {
      w.dailyExcessMin = daily;
      // The daily excess is taken out first so that no minute counts twice. With weekMin 2700, a
      // daily excess of 120 and a weekly limit of 2400, the weekly excess is 2700 − 120 − 2400 =
      // 180, so the week's overtime is 300.
      w.weeklyExcessMin = std::max<std::int64_t>(0, sat_sub(sat_sub(w.weekMin, daily), settings.weeklyLimitMin));
    }
    const std::int64_t first = model::week_first_day(w.weekIndex, settings.weekStart);
    for (std::int64_t k = 0; k < 7; ++k) {
      w.dates[static_cast<std::size_t>(k)] = model::format_date_text(model::date_of_epoch_day(first + k));
      // For example, a week whose first three days precede period_start gets daysInPeriod 4.
      if (period_start <= first + k && first + k <= period_end) ++w.daysInPeriod;
    }
    // The seventh day sets the week's year and month, even when most of its days fall in the month
    // before.
    const model::Date seventh = model::date_of_epoch_day(first + 6);
    w.year = seventh.year;
    w.month = seventh.month;
    out.push_back(std::move(w));
  }
  return out;
}

std::vector<MonthTotal> monthly_work_totals(const std::vector<LegalDayEntry>& entries,
                                            const model::LegalSettings& settings, std::int64_t period_start,
                                            std::int64_t period_end) {
  using Key = std::tuple<std::int64_t, std::int32_t, std::uint32_t>;
  std::map<Key, std::int64_t> weekly;
  for (const WeekTotal& w : weekly_work_totals(entries, settings, period_start, period_end)) {
    // A week can land in a month that has no entries. Such a sum is never emitted, because only
    // months with entries are output.
    std::int64_t& sum = weekly[{w.staffId, w.year, w.month}];
    sum = sat_add(sum, w.weeklyExcessMin);
  }

  std::map<Key, MonthTotal> months;
  for (const LegalDayEntry& e : entries) {
    auto [it, fresh] = months.try_emplace({e.staffId, e.year, e.month});
    MonthTotal& m = it->second;
    if (fresh) {
      m.staffId = e.staffId;
      m.year = e.year;
      m.month = e.month;
    }
    // The daily excess is credited to the entry's own month, unlike the weekly excess.
    if (!settings.flexWork) m.overtimeMin = sat_add(m.overtimeMin, daily_excess(e, settings));
    if (e.legalHoliday) m.holidayWorkMin = sat_add(m.holidayWorkMin, e.workMin);
    if (e.workMin > 0) ++m.days;
    // totalMin includes legal-holiday minutes; days counts only entries with positive work.
    m.totalMin = sat_add(m.totalMin, e.workMin);
  }

  std::vector<MonthTotal> out;
  out.reserve(months.size());
  for (auto& [key, m] : months) {
    if (auto it = weekly.find(key); it != weekly.end()) m.overtimeMin = sat_add(m.overtimeMin, it->second);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace harvo::legal
