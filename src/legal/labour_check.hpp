#pragma once

// One month of worked time held against the labour-law settings: long days, short breaks, minors
// at night, long weeks, missing weekly rest days, overtime without an agreement, the agreement's
// monthly and yearly limits and its count of months over, and the limits of overtime plus holiday
// work for one month and on average over several. The findings help the manager notice problems;
// they do not certify compliance. Pure: it reads no database.

#include <cstdint>
#include <string>
#include <vector>

#include "json/value.hpp"
#include "json/write.hpp"
#include "legal/work_totals.hpp"
#include "model/finding.hpp"
#include "model/legal_settings.hpp"
#include "model/replies.hpp"
#include "model/store_records.hpp"

namespace harvo::legal {

struct LegalCheckInput {
  std::vector<model::Staff> staff;         // the people reported on, in report order
  std::vector<model::WorkDayRow> rows;     // the report month's worked days
  std::vector<LegalDayEntry> entries;      // every loaded month's, through the month after the report month
  std::vector<MonthTotal> otherMonths;     // month totals of `entries` without the report month
  std::string basis;                       // "plan" or "actual"; carried along
  std::int64_t periodStart = 0;            // epoch days of the loaded span
  std::int64_t periodEnd = 0;
  std::int32_t year = 0;
  std::uint32_t month = 0;
};

struct LegalMonthRow {
  std::int64_t staffId = 0;
  std::int64_t overtimeMin = 0;
  std::int64_t holidayWorkMin = 0;
  std::int64_t totalMin = 0;  // overtime plus holiday work
  std::int64_t workMin = 0;
  std::int64_t days = 0;
  std::int64_t yearOvertimeMin = 0;
  std::int64_t overCount = 0;
  bool operator==(const LegalMonthRow&) const = default;
};

struct AverageDetail {
  std::int64_t staffId = 0;
  std::int64_t months = 0;
  std::int64_t avgMin = 0;
  std::vector<std::string> span;  // "YYYY-MM", the report month first
  bool operator==(const AverageDetail&) const = default;
};

struct LegalReport {
  std::vector<model::Finding> findings;
  std::vector<LegalMonthRow> month;
  std::vector<AverageDetail> avgDetail;
  bool flexSkipped = false;
  bool no36 = false;
  bool operator==(const LegalReport&) const = default;
};

// The agreement year a month falls in: months from the agreement's start month on count to it.
std::int64_t agreement_year_index(std::int32_t year, std::uint32_t month, std::uint32_t start_month);

// How many months of its agreement year come before the month (0..11). A stored start month
// beyond 1..12 counts as the month it names modulo 12, as in `agreement_year_index`.
std::int64_t months_into_agreement_year(std::uint32_t month, std::uint32_t start_month);

// The most months before the report month that a report reads: the agreement year's earlier months
// and the longest averaging window the check counts (twelve months) both fit in it.
inline constexpr std::int64_t kLongestLookBack = 11;

// How many months before the report month the longest averaging window reaches (0..kLongestLookBack).
std::int64_t average_look_back(const model::LegalSettings& settings);

// How many months before the report month must be loaded: every earlier month of the agreement
// year and enough for the longest averaging window, never more than `kLongestLookBack` whatever
// the settings hold.
std::int32_t months_to_look_back(std::uint32_t month, const model::LegalSettings& settings);

LegalReport check_labor_law(const LegalCheckInput& input, const model::LegalSettings& settings);

// "over" before "check" before the rest, then by person, then by date (undated first).
bool legal_finding_less(const model::Finding& a, const model::Finding& b);

void write(json::Writer& w, const LegalMonthRow& r);
void write(json::Writer& w, const AverageDetail& d);
void write(json::Writer& w, const LegalReport& r);
json::Value legal_report_value(const LegalReport& r);

}  // namespace harvo::legal
