#pragma once

// SQL access to the shop's own conditions: the store row, shift patterns, need cells per day kind
// and per date, and the calendar of special days. Callers hold the Db lock and validate first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/store_records.hpp"

namespace harvo::db {

inline constexpr std::string_view kLastPatternRefused =
    "勤務パターンは、少なくとも1つ必要です。先に新しいものを足してから消してください。";

struct CalendarDay {
  std::string date;
  std::string kind;  // "normal", "busy", "quiet", "closed" or "open"
  std::string note;
  bool operator==(const CalendarDay&) const = default;
};
void write(json::Writer& w, const CalendarDay& d);

Result<model::Store> read_store(Connection& conn);
// Runs a prepared store statement (the seven columns of read_store, in its order) for one row.
Result<model::Store> map_store_row(Statement& st);
Result<void> update_store_row(Connection& conn, const model::Store& store);
Result<void> write_setup_step(Connection& conn, std::int64_t step);
json::Value serialize_store(const model::Store& store);

Result<std::vector<model::ShiftPattern>> list_shift_patterns(Connection& conn);
// An id that names no pattern is refused with the no-row error (nothing is written).
Result<std::int64_t> save_shift_pattern(Connection& conn, const model::PatternInput& pattern);
// How many saved shifts use the pattern.
Result<std::int64_t> query_count_i64(Connection& conn, std::int64_t pattern_id);
// Refuses the last pattern with a constraint error carrying kLastPatternRefused. Pattern shifts of
// the pattern (and their rows in month copies) become custom shifts with the pattern's times.
Result<void> delete_shift_pattern(Connection& conn, std::int64_t pattern_id);

Result<std::vector<model::NeedCell>> read_need_default(Connection& conn, std::string_view day_kind);
Result<void> replace_need_default(Connection& conn, std::string_view day_kind,
                                  const std::vector<model::NeedCell>& cells);
Result<std::vector<model::NeedCell>> read_need_override(Connection& conn, std::string_view date);
Result<void> replace_need_override(Connection& conn, std::string_view date, const std::vector<model::NeedCell>& cells);

Result<std::vector<CalendarDay>> list_calendar_days(Connection& conn, std::int32_t year, std::uint32_t month);
Result<void> upsert_calendar_day(Connection& conn, std::string_view date, std::string_view kind,
                                 std::string_view note);

}  // namespace harvo::db
