/*
 * Reads, writes and deletes the actual_work rows of one store database, one row for each pair of
 * staff id and date.
 */
#include "db/actual_work.hpp"

#include "db/shift.hpp"

namespace harvo::db {

Result<std::vector<model::ActualWork>> list_actual_work(Connection& conn, std::int32_t year, std::uint32_t month) {
  // BETWEEN is inclusive, so rows on both the first and the last day of the month are listed.
  auto [first, last] = month_date_bounds(year, month);
  return conn.query_list(
      "SELECT staff_id, date, worked, start_min, end_min, break_min, note FROM actual_work "
      "WHERE date BETWEEN ?1 AND ?2 ORDER BY date, staff_id",
      [](const Statement& st) {
        model::ActualWork a;
        a.staffId = st.get<std::int64_t>(0);
        a.date = st.get<std::string>(1);
        a.worked = st.get<bool>(2);
        a.startMin = st.get<std::optional<std::int64_t>>(3);
        a.endMin = st.get<std::optional<std::int64_t>>(4);
        a.breakMin = st.get<std::optional<std::int64_t>>(5);
        a.note = st.get<std::string>(6);
        return a;
      },
      first, last);
}

Result<void> upsert_actual_work(Connection& conn, const model::ActualWork& a) {
  // The upsert relies on (staff_id, date) being unique in the table; on conflict every column is
  // overwritten, so an empty optional clears a time stored before.
  auto r = conn.execute(
      "INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7) ON CONFLICT(staff_id, date) DO UPDATE SET worked=?3, start_min=?4, "
      "end_min=?5, break_min=?6, note=?7",
      a.staffId, a.date, a.worked, a.startMin, a.endMin, a.breakMin, a.note);
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<void> delete_actual_work(Connection& conn, std::int64_t staff_id, std::string_view date) {
  auto r = conn.execute("DELETE FROM actual_work WHERE staff_id = ?1 AND date = ?2", staff_id, date);
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace harvo::db
