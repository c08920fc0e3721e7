#include "db/shift.hpp"

#include <cstdio>

#include "model/calendar.hpp"

namespace harvo::db {

namespace {

constexpr std::string_view kAssignmentColumns =
    "staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min";

model::Assignment read_assignment(const Statement& st) {
  model::Assignment a;
  a.staffId = st.get<std::int64_t>(0);
  a.date = st.get<std::string>(1);
  a.kind = st.get<std::string>(2);
  a.patternId = st.get<std::optional<std::int64_t>>(3);
  a.fromMin = st.get<std::optional<std::int64_t>>(4);
  a.toMin = st.get<std::optional<std::int64_t>>(5);
  a.overMustRest = st.get<bool>(6);
  a.breakMin = st.get<std::optional<std::int64_t>>(7);
  return a;
}

// Keeps the month's present rows as a new copy with `note`. Runs inside the caller's transaction;
// makes nothing when the month has no rows and answers whether it made a copy.
Result<bool> copy_month(Connection& conn, std::int32_t year, std::uint32_t month, std::string_view first,
                        std::string_view last, std::string_view note) {
  auto n = conn.query_value<std::int64_t>("SELECT COUNT(*) FROM shift_assignment WHERE date BETWEEN ?1 AND ?2",
                                          first, last);
  if (!n) return std::unexpected(n.error());
  if (*n == 0) return false;
  if (auto r = conn.execute("INSERT INTO shift_backup (year, month, note) VALUES (?1,?2,?3)", year, month, note); !r) {
    return std::unexpected(r.error());
  }
  std::int64_t copy_id = conn.last_insert_rowid();
  if (auto r = conn.execute(
          "INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id, from_min, to_min, "
          "over_must_rest, break_min) SELECT ?1, staff_id, date, kind, pattern_id, from_min, to_min, "
          "over_must_rest, break_min FROM shift_assignment WHERE date BETWEEN ?2 AND ?3",
          copy_id, first, last);
      !r) {
    return std::unexpected(r.error());
  }
  return true;
}

// Drops the month's copies beyond the newest five; their rows go with them (ON DELETE CASCADE).
Result<void> prune_month_copies(Connection& conn, std::int32_t year, std::uint32_t month) {
  auto r = conn.execute(
      "DELETE FROM shift_backup WHERE year=?1 AND month=?2 AND id NOT IN "
      "(SELECT id FROM shift_backup WHERE year=?1 AND month=?2 ORDER BY id DESC LIMIT ?3)",
      year, month, static_cast<std::int64_t>(kMonthCopiesKept));
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<void> delete_month_rows(Connection& conn, std::string_view first, std::string_view last) {
  auto r = conn.execute("DELETE FROM shift_assignment WHERE date BETWEEN ?1 AND ?2", first, last);
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace

void write(json::Writer& w, const ShiftBackup& b) {
  w.begin_object();
  w.key("id").value(b.id);
  w.key("year").value(static_cast<std::int64_t>(b.year));
  w.key("month").value(static_cast<std::uint64_t>(b.month));
  w.key("createdAt").value(b.createdAt);
  w.key("note").value(b.note);
  w.key("rows").value(b.rows);
  w.end_object();
}

std::pair<std::string, std::string> month_date_bounds(std::int32_t year, std::uint32_t month) {
  char first[32];
  char last[32];
  std::snprintf(first, sizeof first, "%04d-%02u-01", static_cast<int>(year), month);
  std::snprintf(last, sizeof last, "%04d-%02u-%02u", static_cast<int>(year), month, model::days_in_month(year, month));
  return {first, last};
}

Result<std::vector<model::Assignment>> list_month_assignments(Connection& conn, std::int32_t year,
                                                              std::uint32_t month) {
  auto [first, last] = month_date_bounds(year, month);
  return conn.query_list(
      "SELECT staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min FROM shift_assignment "
      "WHERE date BETWEEN ?1 AND ?2 ORDER BY date, staff_id",
      read_assignment, first, last);
}

Result<void> save_month_shifts(Connection& conn, std::int32_t year, std::uint32_t month,
                               const std::vector<model::Assignment>& rows, std::string_view note) {
  auto [first, last] = month_date_bounds(year, month);
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  auto copied = copy_month(conn, year, month, first, last, note);
  if (!copied) return std::unexpected(copied.error());
  if (*copied) {
    if (auto r = prune_month_copies(conn, year, month); !r) return r;
  }
  if (auto r = delete_month_rows(conn, first, last); !r) return r;
  // A plain insert: a person given twice on one day fails the key and the whole save rolls back.
  for (const model::Assignment& a : rows) {
    auto r = conn.execute(
        "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, "
        "break_min) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
        a.staffId, a.date, a.kind, a.patternId, a.fromMin, a.toMin, a.overMustRest, a.breakMin);
    if (!r) return std::unexpected(r.error());
  }
  return tx->commit();
}

Result<std::vector<ShiftBackup>> list_month_backups(Connection& conn, std::int32_t year, std::uint32_t month) {
  return conn.query_list(
      "SELECT b.id, b.year, b.month, b.created_at, b.note, "
      "(SELECT COUNT(*) FROM shift_backup_row r WHERE r.backup_id = b.id) "
      "FROM shift_backup b WHERE b.year=?1 AND b.month=?2 ORDER BY b.id DESC",
      [](const Statement& st) {
        ShiftBackup b;
        b.id = st.get<std::int64_t>(0);
        b.year = st.get<std::int32_t>(1);
        b.month = static_cast<std::uint32_t>(st.get<std::int64_t>(2));
        b.createdAt = st.get<std::string>(3);
        b.note = st.get<std::string>(4);
        b.rows = st.get<std::int64_t>(5);
        return b;
      },
      year, month);
}

Result<void> restore_month_backup(Connection& conn, std::int64_t backup_id) {
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  auto found = conn.query_list(
      "SELECT year, month FROM shift_backup WHERE id = ?1",
      [](const Statement& st) {
        return std::pair(st.get<std::int32_t>(0), static_cast<std::uint32_t>(st.get<std::int64_t>(1)));
      },
      backup_id);
  if (!found) return std::unexpected(found.error());
  if (found->empty()) return std::unexpected(Error::no_rows());
  auto [year, month] = found->front();
  auto [first, last] = month_date_bounds(year, month);

  // The month as it stands becomes a copy before it is replaced, so a restore never loses work and
  // can itself be undone. Pruning waits until the restored copy is consumed: pruning first could
  // drop the very copy being restored when it is the oldest of five.
  auto copied = copy_month(conn, year, month, first, last, kRestoreNote);
  if (!copied) return std::unexpected(copied.error());
  if (auto r = delete_month_rows(conn, first, last); !r) return r;
  // Stores written by earlier versions kept the id of a deleted pattern on rest and custom rows of
  // copies. Such a row never needed the pattern, so it comes back naming none; a pattern row keeps
  // its id, since without the pattern it has no times.
  if (auto r = conn.execute(
          "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, "
          "break_min) SELECT staff_id, date, kind, CASE WHEN kind = 'pattern' OR pattern_id IN "
          "(SELECT id FROM shift_pattern) THEN pattern_id END, from_min, to_min, over_must_rest, break_min "
          "FROM shift_backup_row WHERE backup_id = ?1",
          backup_id);
      !r) {
    return std::unexpected(r.error());
  }
  if (auto r = conn.execute("DELETE FROM shift_backup WHERE id = ?1", backup_id); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = prune_month_copies(conn, year, month); !r) return r;
  return tx->commit();
}

Result<void> set_month_assignment(Connection& conn, const model::Assignment& a) {
  auto r = conn.execute(
      "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8) ON CONFLICT(staff_id, date) DO UPDATE SET kind=?3, pattern_id=?4, "
      "from_min=?5, to_min=?6, over_must_rest=?7, break_min=?8",
      a.staffId, a.date, a.kind, a.patternId, a.fromMin, a.toMin, a.overMustRest, a.breakMin);
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<void> clear_month_assignment(Connection& conn, std::int64_t staff_id, std::string_view date) {
  auto r = conn.execute("DELETE FROM shift_assignment WHERE staff_id = ?1 AND date = ?2", staff_id, date);
  if (!r) return std::unexpected(r.error());
  return {};
}

json::Value serialize_assignment(const model::Assignment& a) {
  auto opt = [](const std::optional<std::int64_t>& v) { return v ? json::Value(*v) : json::Value(nullptr); };
  json::Value out = json::Object{};
  out.set("staffId", json::Value(a.staffId));
  out.set("date", json::Value(a.date));
  out.set("kind", json::Value(a.kind));
  out.set("patternId", opt(a.patternId));
  out.set("fromMin", opt(a.fromMin));
  out.set("toMin", opt(a.toMin));
  out.set("breakMin", opt(a.breakMin));
  out.set("overMustRest", json::Value(a.overMustRest));
  return out;
}

}  // namespace harvo::db
