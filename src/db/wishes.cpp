/*
 * Reads, writes and removes day wishes with plain statements on day_wish, handing each failure
 * back as the connection's error.
 */
#include "db/wishes.hpp"

#include "db/shift.hpp"

namespace harvo::db {

Result<std::vector<model::DayWish>> list_month_wishes(Connection& conn, std::int32_t year, std::uint32_t month) {
  // The month's first and last dates bound an inclusive BETWEEN, so wishes on both end days are
  // listed.
  auto [first, last] = month_date_bounds(year, month);
  return conn.query_list(
      "SELECT staff_id, date, kind, from_min, to_min FROM day_wish WHERE date BETWEEN ?1 AND ?2 "
      "ORDER BY date, staff_id",
      [](const Statement& st) {
        model::DayWish w;
        w.staffId = st.get<std::int64_t>(0);
        w.date = st.get<std::string>(1);
        w.kind = st.get<std::string>(2);
        w.fromMin = st.get<std::optional<std::int64_t>>(3);
        w.toMin = st.get<std::optional<std::int64_t>>(4);
        return w;
      },
      first, last);
}

Result<void> upsert_day_wish(Connection& conn, const model::DayWish& w) {
  auto r = conn.execute(
      "INSERT INTO day_wish (staff_id, date, kind, from_min, to_min) VALUES (?1,?2,?3,?4,?5) "
      "ON CONFLICT(staff_id, date) DO UPDATE SET kind=?3, from_min=?4, to_min=?5",
      w.staffId, w.date, w.kind, w.fromMin, w.toMin);
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<void> delete_day_wish(Connection& conn, std::int64_t staff_id, std::string_view date) {
  auto r = conn.execute("DELETE FROM day_wish WHERE staff_id = ?1 AND date = ?2", staff_id, date);
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace harvo::db
