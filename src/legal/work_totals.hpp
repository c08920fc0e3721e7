#pragma once

// Worked days turned into what the labour-law rules count: the week and the month of every worked
// day, daily and weekly overtime, work on the legal holiday and worked days, per person and week and
// per person and calendar month. Overtime is the minutes beyond the daily limit on each day plus
// the minutes beyond the weekly limit left after the daily excess is taken out; the legal holiday is
// in neither limit. A week's excess belongs to the month of its seventh day.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/legal_settings.hpp"
#include "model/replies.hpp"

namespace harvo::legal {

struct LegalDayEntry {
  std::string date;
  std::int64_t staffId = 0;
  std::uint32_t weekday = 0;
  std::int64_t weekIndex = 0;
  std::int64_t workMin = 0;
  std::int64_t nightMin = 0;
  std::int64_t breakMin = 0;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  bool legalHoliday = false;
  bool isActual = false;
  bool operator==(const LegalDayEntry&) const = default;
};

struct WeekTotal {
  std::array<std::string, 7> dates;  // first day first
  std::int64_t staffId = 0;
  std::int64_t weekIndex = 0;
  std::int64_t daysInPeriod = 0;
  std::int64_t workedDays = 0;
  std::int64_t weekMin = 0;
  std::int64_t dailyExcessMin = 0;
  std::int64_t weeklyExcessMin = 0;
  std::int32_t year = 0;  // the month of the seventh day
  std::uint32_t month = 0;
  bool operator==(const WeekTotal&) const = default;
};

struct MonthTotal {
  std::int64_t staffId = 0;
  std::int64_t overtimeMin = 0;
  std::int64_t holidayWorkMin = 0;
  std::int64_t days = 0;
  std::int64_t totalMin = 0;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  bool operator==(const MonthTotal&) const = default;
};

// One entry per row whose date text reads, in row order.
std::vector<LegalDayEntry> legal_day_entries(const std::vector<model::WorkDayRow>& rows,
                                             const model::LegalSettings& settings);

// One total per person and week, by staff id then week; the period (epoch days, both inclusive)
// only decides how many of a week's days lie inside it.
std::vector<WeekTotal> weekly_work_totals(const std::vector<LegalDayEntry>& entries, const model::LegalSettings& settings,
                                          std::int64_t period_start, std::int64_t period_end);

// One total per person and month that has entries, by staff id then month.
std::vector<MonthTotal> monthly_work_totals(const std::vector<LegalDayEntry>& entries,
                                            const model::LegalSettings& settings, std::int64_t period_start,
                                            std::int64_t period_end);

}  // namespace harvo::legal
