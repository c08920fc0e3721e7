/*
 * Turns the stored key and text rows into a LegalSettings record, and that record into its JSON
 * reply forms. One field visitor names every field with its table key and its JSON key. The key
 * table, the loader and both writers all walk that visitor, so a field added there reaches all
 * four. The loader picks a parser by field type: flags read as nonzero integers, rates as finite
 * doubles, the optional weekday as an unsigned integer, and every other field as a signed integer
 * cast to the field's type.
 */
#include "model/legal_settings.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace harvo::model {

namespace {

// Calls f(table key, JSON key, field) for every field, in the record's order. The one place that
// ties a field to its two names.
template <class S, class F>
void visit_fields(S& s, F&& f) {
  f("daily_limit_min", "dailyLimitMin", s.dailyLimitMin);
  f("weekly_limit_min", "weeklyLimitMin", s.weeklyLimitMin);
  f("special_workplace", "specialWorkplace", s.specialWorkplace);
  f("week_start", "weekStart", s.weekStart);
  f("break_th1_min", "breakTh1Min", s.breakTh1Min);
  f("break_need1_min", "breakNeed1Min", s.breakNeed1Min);
  f("break_th2_min", "breakTh2Min", s.breakTh2Min);
  f("break_need2_min", "breakNeed2Min", s.breakNeed2Min);
  f("holiday_per_week", "holidayPerWeek", s.holidayPerWeek);
  f("legal_holiday_weekday", "legalHolidayWeekday", s.legalHolidayWeekday);
  f("night_from_min", "nightFromMin", s.nightFromMin);
  f("night_to_min", "nightToMin", s.nightToMin);
  f("has_36", "has36", s.has36);
  f("ot_month_limit_min", "otMonthLimitMin", s.otMonthLimitMin);
  f("ot_year_limit_min", "otYearLimitMin", s.otYearLimitMin);
  f("ot_month_over_count", "otMonthOverCount", s.otMonthOverCount);
  f("ot_year_start_month", "otYearStartMonth", s.otYearStartMonth);
  f("special_clause", "specialClause", s.specialClause);
  f("ot_year_special_min", "otYearSpecialMin", s.otYearSpecialMin);
  f("total_month_limit_min", "totalMonthLimitMin", s.totalMonthLimitMin);
  f("total_avg_limit_min", "totalAvgLimitMin", s.totalAvgLimitMin);
  f("total_avg_months", "totalAvgMonths", s.totalAvgMonths);
  f("ot_over_threshold_min", "otOverThresholdMin", s.otOverThresholdMin);
  f("rate_overtime", "rateOvertime", s.rateOvertime);
  f("rate_overtime_over", "rateOvertimeOver", s.rateOvertimeOver);
  f("rate_night", "rateNight", s.rateNight);
  f("rate_holiday", "rateHoliday", s.rateHoliday);
  f("minor_age", "minorAge", s.minorAge);
  f("flex_work", "flexWork", s.flexWork);
}

// Fills the table by walking a default record, so the keys come in visit_fields order. The array
// size must equal the number of calls there: more calls would write past its end, and fewer would
// leave empty keys.
std::array<LegalSettingKey, 29> make_keys() {
  std::array<LegalSettingKey, 29> keys{};
  std::size_t i = 0;
  LegalSettings s;
  visit_fields(s, [&](std::string_view table, std::string_view json, auto&) { keys[i++] = {table, json}; });
  return keys;
}

// A missing key and a NULL row both give null, so every parser falls back the same way for either.
const std::string* value_of(const SettingMap& map, std::string_view key) {
  auto it = map.find(key);
  if (it == map.end() || !it->second) return nullptr;
  return &*it->second;
}

// A decimal integer with an optional leading sign and nothing else.
std::optional<std::int64_t> read_int(std::string_view text) {
  // A '+' is stripped by hand because from_chars never takes one. "+-5" is refused here, since
  // from_chars would otherwise read the '-' that follows.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  // Empty text fails, and so does a second '+', as in "++5".
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Trailing characters fail the whole read, so "12abc" or "1.5" gives no value. A number beyond
  // int64 also fails, through result_out_of_range.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// A decimal number in the usual notation (sign, digits, fraction, exponent; also the words for
// infinity and not-a-number, which callers weed out).
std::optional<double> read_number(std::string_view text) {
  bool negative = false;
  // The sign is taken off first and put back on at the end, so "+2.5" and "-2.5" both read.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A second sign, as in "--1" or "+-1", is refused.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Still a number, only beyond a double: read as infinity or zero, as the C reader does.
    v = std::strtod(std::string(text.data(), end).c_str(), nullptr);
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  // Trailing text such as "1.5x" fails. After the strtod branch, end is still the position
  // from_chars reported.
  if (end != text.data() + text.size()) return std::nullopt;
  return negative ? -v : v;
}

// Chooses the JSON form from the field's type at compile time. Bools are written as booleans;
// doubles as numbers, with non-finite values as null; the optional weekday as its number or null.
// Other integers are widened to 64 bits and keep their signedness.
template <class T>
void write_field(json::Writer& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    w.value(v);
  } else if constexpr (std::is_same_v<T, double>) {
    if (std::isfinite(v)) {
      w.value(v);
    } else {
      w.null();
    }
  } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
    if (v) {
      w.value(*v);
    } else {
      w.null();
    }
  } else if constexpr (std::is_signed_v<T>) {
    w.value(static_cast<std::int64_t>(v));
  } else {
    w.value(static_cast<std::uint64_t>(v));
  }
}

// Makes the same choices as write_field, but as in-memory values. The two must stay in step so
// both reply forms agree.
template <class T>
json::Value field_value(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return json::Value(v);
  } else if constexpr (std::is_same_v<T, double>) {
    return std::isfinite(v) ? json::Value(v) : json::Value(nullptr);
  } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
    return v ? json::Value(*v) : json::Value(nullptr);
  } else if constexpr (std::is_signed_v<T>) {
    return json::Value(static_cast<std::int64_t>(v));
  } else {
    return json::Value(static_cast<std::uint64_t>(v));
  }
}

}  // namespace

// Built once at start-up from the visitor, so its order is the record's field order.
const std::array<LegalSettingKey, 29> kLegalSettingKeys = make_keys();

// For example, "45" gives 45, while " 45", "45min" or "" give the fallback.
std::int64_t parse_setting_int(const SettingMap& map, std::string_view key, std::int64_t fallback) {
  const std::string* text = value_of(map, key);
  if (!text) return fallback;
  return read_int(*text).value_or(fallback);
}

double parse_setting_float(const SettingMap& map, std::string_view key, double fallback) {
  const std::string* text = value_of(map, key);
  if (!text) return fallback;
  auto v = read_number(*text);
  // An infinite or undefined rate would turn every cost into nonsense: it counts as not set.
  if (!v || !std::isfinite(*v)) return fallback;
  return *v;
}

// Any nonzero integer sets the flag, so "2" and "-1" both read as true. "true" does not read as an
// integer and gives false.
bool parse_setting_flag(const SettingMap& map, std::string_view key) { return parse_setting_int(map, key, 0) != 0; }

// Reads into an unsigned type, so values up to 2^64-1 are kept. A leading '-' is refused, so "-1"
// gives none rather than a huge weekday.
std::optional<std::uint64_t> parse_setting_weekday(const SettingMap& map, std::string_view key) {
  const std::string* text = value_of(map, key);
  if (!text) return std::nullopt;
  std::string_view t = *text;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+' || t.front() == '-') return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
  return v;
}

LegalSettings legal_settings_from_map(const SettingMap& map) {
  LegalSettings s;
  visit_fields(s, [&](std::string_view key, std::string_view, auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    // Flags and the weekday ignore the field's default and load as false and none when unreadable.
    // That matches the record, whose defaults are already false and none.
    if constexpr (std::is_same_v<T, bool>) {
      field = parse_setting_flag(map, key);
    } else if constexpr (std::is_same_v<T, double>) {
      // The current value is the fallback. For example, a stored "1.3" gives 1.3, while "abc" or
      // "inf" leaves the overtime rate at 1.25.
      field = parse_setting_float(map, key, field);
    } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
      field = parse_setting_weekday(map, key);
    } else {
      // Kept as read: the unsigned fields take the integer's bits as they are (a stored -1 week start
      // is a huge one), and the places that use a setting keep their arithmetic bounded themselves.
      field = static_cast<T>(parse_setting_int(map, key, static_cast<std::int64_t>(field)));
    }
  });
  // Every field has been visited by now, so a key absent from the map simply leaves its default.
  return s;
}

std::optional<std::string> legal_setting_pair_problem(std::string_view key, const std::optional<std::string>& value) {
  // Of the loader's keys, all the minute fields and holiday_per_week match here; none ends in
  // "_limit". Keys such as week_start, minor_age or total_avg_months are never checked, so a "-1"
  // there passes.
  const bool counts_time = key.ends_with("_min") || key.ends_with("_limit") || key.starts_with("holiday_per");
  if (!value || !counts_time) return std::nullopt;
  auto n = read_number(*value);
  // "-0" reads as negative zero, which is not below 0 and passes. "-1e999" reads as minus infinity
  // and is refused.
  if (n && *n < 0) return "0より小さい数は入れられません";
  return std::nullopt;
}

void write(json::Writer& w, const LegalSettings& s) {
  w.begin_object();
  visit_fields(s, [&](std::string_view, std::string_view json, const auto& field) {
    // The key goes first, then its value, in the visitor's order under the camel-case names.
    w.key(json);
    write_field(w, field);
  });
  w.end_object();
}

std::string legal_settings_to_json(const LegalSettings& s) {
  json::Writer w;
  write(w, s);
  // Returns the same object as text, from a fresh Writer.
  return w.take();
}

json::Value serialize_legal_settings(const LegalSettings& s) {
  json::Value out = json::Object{};
  visit_fields(s, [&](std::string_view, std::string_view json, const auto& field) {
    // Goes through field_value, so non-finite rates are null here too.
    out.set(std::string(json), field_value(field));
  });
  return out;
}

}  // namespace harvo::model
