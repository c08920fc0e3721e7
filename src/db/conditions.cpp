/*
 * Reads and writes the store's settings row (always id 1), its shift patterns, its staffing needs
 * per day kind and per date, and its calendar days, each as plain SQL through Connection. Each
 * write that touches more than one row, deleting a pattern or replacing a set of need cells, runs
 * in one transaction and commits only after every statement succeeded. Every function hands the
 * connection's error back unchanged in its Result.
 */
#include "db/conditions.hpp"

#include <algorithm>

#include "json/record_write.hpp"
#include "model/calendar.hpp"

namespace harvo::db {

using model::NeedCell;

void write(json::Writer& w, const CalendarDay& d) {
  w.begin_object();
  json::member(w, "date", d.date);
  json::member(w, "kind", d.kind);
  json::member(w, "note", d.note);
  w.end_object();
}

// Steps once: no row is no_rows, and the column positions must match the SELECT in read_store.
// hasPin comes from `pin_hash IS NOT NULL`, so the hash itself is never read into the model.
Result<model::Store> map_store_row(Statement& st) {
  auto has = st.step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::unexpected(Error::no_rows());
  model::Store s;
  s.name = st.get<std::string>(0);
  s.openWeekdays = st.get<std::int64_t>(1);
  s.openFrom = st.get<std::optional<std::int64_t>>(2);
  s.openTo = st.get<std::optional<std::int64_t>>(3);
  s.costLocked = st.get<bool>(4);
  s.hasPin = st.get<bool>(5);
  s.setupStep = st.get<std::int64_t>(6);
  return s;
}

Result<model::Store> read_store(Connection& conn) {
  auto st = conn.prepare(
      "SELECT name, open_weekdays, open_from, open_to,\n"
      "cost_locked, pin_hash IS NOT NULL, setup_step\n"
      "FROM store WHERE id = 1");
  if (!st) return std::unexpected(st.error());
  return map_store_row(*st);
}

// Writes only the name, weekdays and hours; cost lock, pin and setup step are left as they are.
// The changed-row count is not checked, so a missing row 1 still answers success.
Result<void> update_store_row(Connection& conn, const model::Store& s) {
  auto r = conn.execute("UPDATE store SET name=?1, open_weekdays=?2, open_from=?3, open_to=?4 WHERE id=1", s.name,
                        s.openWeekdays, s.openFrom, s.openTo);
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<void> write_setup_step(Connection& conn, std::int64_t step) {
  auto r = conn.execute("UPDATE store SET setup_step = ?1 WHERE id = 1", step);
  if (!r) return std::unexpected(r.error());
  return {};
}

json::Value serialize_store(const model::Store& store) { return json::to_value(store); }

Result<std::vector<model::ShiftPattern>> list_shift_patterns(Connection& conn) {
  return conn.query_list(
      "SELECT id, name, start_min, end_min, break_min, sort_order FROM shift_pattern ORDER BY sort_order, id",
      [](const Statement& st) {
        return model::ShiftPattern{st.get<std::int64_t>(0), st.get<std::string>(1), st.get<std::int64_t>(2),
                                   st.get<std::int64_t>(3), st.get<std::int64_t>(4), st.get<std::int64_t>(5)};
      });
}

// With an id, the pattern is updated in place and keeps its sort_order. A new one goes after the
// highest sort_order: orders 1, 2 and 5 give it 6, and an empty table gives it 1.
Result<std::int64_t> save_shift_pattern(Connection& conn, const model::PatternInput& p) {
  if (p.id) {
    auto changed = conn.execute("UPDATE shift_pattern SET name=?2, start_min=?3, end_min=?4, break_min=?5 WHERE id=?1",
                                *p.id, p.name, p.startMin, p.endMin, p.breakMin);
    if (!changed) return std::unexpected(changed.error());
    // Answering success for a pattern that does not exist would hide a stale screen.
    if (*changed == 0) return std::unexpected(Error::no_rows());
    return *p.id;
  }
  auto next = conn.query_value<std::int64_t>("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM shift_pattern");
  if (!next) return std::unexpected(next.error());
  auto r = conn.execute(
      "INSERT INTO shift_pattern (name, start_min, end_min, break_min, sort_order) VALUES (?1,?2,?3,?4,?5)", p.name,
      p.startMin, p.endMin, p.breakMin, *next);
  if (!r) return std::unexpected(r.error());
  return conn.last_insert_rowid();
}

// Counts every assignment naming the pattern, whatever its kind.
Result<std::int64_t> query_count_i64(Connection& conn, std::int64_t pattern_id) {
  return conn.query_value<std::int64_t>("SELECT COUNT(*) FROM shift_assignment WHERE pattern_id = ?1", pattern_id);
}

namespace {

// Pattern shifts of the pattern keep their times as custom shifts. Rest rows and hand-entered
// custom rows are not the pattern's shifts and keep their kind and times.
constexpr std::string_view kPatternToCustom = R"sql(
UPDATE {table} SET kind = 'custom',
  from_min = (SELECT start_min FROM shift_pattern WHERE id = ?1),
  to_min = (SELECT end_min FROM shift_pattern WHERE id = ?1),
  break_min = (SELECT break_min FROM shift_pattern WHERE id = ?1),
  pattern_id = NULL
WHERE pattern_id = ?1 AND kind = 'pattern')sql";

// They stop naming the pattern, though: copy rows have no foreign key to clear them, and a copy
// naming a pattern that is gone could no longer be restored.
constexpr std::string_view kForgetPattern = "UPDATE {table} SET pattern_id = NULL WHERE pattern_id = ?1";

// Replaces only the first "{table}", whose length is 7; each template holds it once.
std::string for_table(std::string_view sql_template, std::string_view table) {
  std::string sql(sql_template);
  sql.replace(sql.find("{table}"), 7, table);
  return sql;
}

}  // namespace

// Refuses when no other pattern exists, so the store always keeps at least one. The order of steps
// matters: the custom rewrite reads the pattern's times through sub-selects and matches rows by
// pattern_id, so it must run before pattern_id is cleared, and the pattern row is deleted last so
// those sub-selects still find it. Any failure returns before commit.
Result<void> delete_shift_pattern(Connection& conn, std::int64_t pattern_id) {
  auto others = conn.query_value<std::int64_t>("SELECT COUNT(*) FROM shift_pattern WHERE id <> ?1", pattern_id);
  if (!others) return std::unexpected(others.error());
  if (*others == 0) return std::unexpected(Error::constraint(std::string(kLastPatternRefused)));
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  // Built once, on the first call, from the two templates for both tables.
  static const std::string kRewrites[] = {
      for_table(kPatternToCustom, "shift_assignment"), for_table(kPatternToCustom, "shift_backup_row"),
      for_table(kForgetPattern, "shift_assignment"), for_table(kForgetPattern, "shift_backup_row")};
  for (const std::string& rewrite : kRewrites) {
    if (auto r = conn.execute(rewrite, pattern_id); !r) return std::unexpected(r.error());
  }
  if (auto r = conn.execute("DELETE FROM shift_pattern WHERE id = ?1", pattern_id); !r) {
    return std::unexpected(r.error());
  }
  return tx->commit();
}

namespace {

// Maps each row to a NeedCell as role, pattern, count, in the order both SELECTs name them.
Result<std::vector<NeedCell>> read_cells(Connection& conn, std::string_view sql, std::string_view key) {
  return conn.query_list(
      sql,
      [](const Statement& st) {
        return NeedCell{st.get<std::int64_t>(0), st.get<std::int64_t>(1), st.get<std::int64_t>(2)};
      },
      key);
}

// Deletes the key's cells and inserts the given ones whose count is at least `least`, capped at
// kMostNeedCount; cells naming a missing role or pattern insert nothing. One transaction.
Result<void> replace_cells(Connection& conn, std::string_view delete_sql, std::string_view insert_sql,
                           std::string_view key, const std::vector<NeedCell>& cells, std::int64_t least) {
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  if (auto r = conn.execute(delete_sql, key); !r) return std::unexpected(r.error());
  for (const NeedCell& c : cells) {
    // Defaults pass a floor of 1 and overrides a floor of 0: a cell of count 0 is dropped from a
    // day kind's defaults but stored as an override for a date. A count of kMostNeedCount plus 10
    // is stored as kMostNeedCount.
    if (c.count < least) continue;
    std::int64_t count = std::min(c.count, model::kMostNeedCount);
    if (auto r = conn.execute(insert_sql, key, c.roleId, c.patternId, count); !r) return std::unexpected(r.error());
  }
  return tx->commit();
}

}  // namespace

Result<std::vector<NeedCell>> read_need_default(Connection& conn, std::string_view day_kind) {
  return read_cells(conn, "SELECT role_id, pattern_id, count FROM need_default WHERE day_kind = ?1", day_kind);
}

Result<void> replace_need_default(Connection& conn, std::string_view day_kind, const std::vector<NeedCell>& cells) {
  // The INSERT takes its values from a join of role and shift_pattern on the given ids: when
  // either is missing the SELECT yields no row, so nothing is inserted and no error is raised.
  return replace_cells(conn, "DELETE FROM need_default WHERE day_kind = ?1",
                       "INSERT INTO need_default (day_kind, role_id, pattern_id, count) "
                       "SELECT ?1, r.id, p.id, ?4 FROM role r, shift_pattern p WHERE r.id = ?2 AND p.id = ?3",
                       day_kind, cells, 1);
}

Result<std::vector<NeedCell>> read_need_override(Connection& conn, std::string_view date) {
  return read_cells(conn, "SELECT role_id, pattern_id, count FROM need_override WHERE date = ?1", date);
}

Result<void> replace_need_override(Connection& conn, std::string_view date, const std::vector<NeedCell>& cells) {
  return replace_cells(conn, "DELETE FROM need_override WHERE date = ?1",
                       "INSERT INTO need_override (date, role_id, pattern_id, count) "
                       "SELECT ?1, r.id, p.id, ?4 FROM role r, shift_pattern p WHERE r.id = ?2 AND p.id = ?3",
                       date, cells, 0);
}

Result<std::vector<CalendarDay>> list_calendar_days(Connection& conn, std::int32_t year, std::uint32_t month) {
  // The range spans the whole month, its last day from days_in_month, so February of a leap year
  // ends on the 29th.
  std::string first = model::format_date_text({year, month, 1});
  std::string last = model::format_date_text({year, month, model::days_in_month(year, month)});
  // BETWEEN includes both ends, so the first and last day of the month are listed.
  return conn.query_list(
      "SELECT date, kind, note FROM calendar_day WHERE date BETWEEN ?1 AND ?2 ORDER BY date",
      [](const Statement& st) {
        return CalendarDay{st.get<std::string>(0), st.get<std::string>(1), st.get<std::string>(2)};
      },
      first, last);
}

// A day set back to "normal" with no note is deleted rather than stored, so the table holds only
// days that differ from a normal day. Any other day is inserted, or on a clash with an existing
// date its kind and note are overwritten.
Result<void> upsert_calendar_day(Connection& conn, std::string_view date, std::string_view kind,
                                 std::string_view note) {
  Result<std::int64_t> r;
  if (kind == "normal" && note.empty()) {
    r = conn.execute("DELETE FROM calendar_day WHERE date = ?1", date);
  } else {
    r = conn.execute(
        "INSERT INTO calendar_day (date, kind, note) VALUES (?1,?2,?3) "
        "ON CONFLICT(date) DO UPDATE SET kind=?2, note=?3",
        date, kind, note);
  }
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace harvo::db
