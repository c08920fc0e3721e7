#pragma once

// The labour-law settings: every limit, threshold and rate the labour-law check, the work-time
// totals and the cost estimate judge by. The store keeps them as key and text rows; this record is
// what the rest of the program reads, with a default for every key. Values are kept as stored, however
// odd: the computations that use them stay bounded on their own.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.hpp"
#include "json/write.hpp"

namespace harvo::model {

struct LegalSettings {
  std::int64_t dailyLimitMin = 480;
  std::int64_t weeklyLimitMin = 2400;
  bool specialWorkplace = false;
  std::uint64_t weekStart = 0;  // 0 = Sunday … 6 = Saturday; counted modulo 7 where weeks are made
  std::int64_t breakTh1Min = 360;
  std::int64_t breakNeed1Min = 45;
  std::int64_t breakTh2Min = 480;
  std::int64_t breakNeed2Min = 60;
  std::int64_t holidayPerWeek = 1;
  std::optional<std::uint64_t> legalHolidayWeekday;  // none = not decided; 7 and above match no weekday
  std::int64_t nightFromMin = 1320;
  std::int64_t nightToMin = 1740;  // may pass 1440: the window ends the next morning
  bool has36 = false;
  std::int64_t otMonthLimitMin = 2700;
  std::int64_t otYearLimitMin = 21600;
  std::int64_t otMonthOverCount = 6;
  std::uint32_t otYearStartMonth = 4;
  bool specialClause = false;
  std::int64_t otYearSpecialMin = 43200;
  std::int64_t totalMonthLimitMin = 6000;
  std::int64_t totalAvgLimitMin = 4800;
  std::uint64_t totalAvgMonths = 6;
  std::int64_t otOverThresholdMin = 3600;
  double rateOvertime = 1.25;
  double rateOvertimeOver = 1.5;
  double rateNight = 0.25;
  double rateHoliday = 1.35;
  std::int64_t minorAge = 18;
  bool flexWork = false;
  bool operator==(const LegalSettings&) const = default;
};

// The 29 keys as stored (snake case) and as sent (camel case), in the record's order.
struct LegalSettingKey {
  std::string_view table;
  std::string_view json;
};
extern const std::array<LegalSettingKey, 29> kLegalSettingKeys;

// The stored rows: key → text value, none for NULL.
using SettingMap = std::map<std::string, std::optional<std::string>, std::less<>>;

// Helpers of the loader. A missing key, a NULL or empty value, or a text that is not a number of the
// expected shape gives the default (flags: false).
std::int64_t parse_setting_int(const SettingMap& map, std::string_view key, std::int64_t fallback);
double parse_setting_float(const SettingMap& map, std::string_view key, double fallback);
bool parse_setting_flag(const SettingMap& map, std::string_view key);
std::optional<std::uint64_t> parse_setting_weekday(const SettingMap& map, std::string_view key);

// The record from the stored rows. Integers have no range: a negative limit loads as negative, and
// the week start and the averaging months keep the integer's bits as unsigned numbers.
LegalSettings legal_settings_from_map(const SettingMap& map);

// Why a key and value pair may not be saved, as the user's text; none when it may. Only a negative
// number for a time, a limit or the rest days per week is refused; a value that does not read as a
// number passes (it is stored as it is and loads as the default), and so does any other key.
std::optional<std::string> legal_setting_pair_problem(std::string_view key, const std::optional<std::string>& value);

// The reply form: one object with the 29 camel-case keys in order; a non-finite rate is null.
void write(json::Writer& w, const LegalSettings& s);
std::string legal_settings_to_json(const LegalSettings& s);
json::Value serialize_legal_settings(const LegalSettings& s);

}  // namespace harvo::model
