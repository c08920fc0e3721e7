// The month's cells, the staff's wishes and the month copies: reading a month, correcting it cell
// by cell, and going back to an earlier version of it.

#include <mutex>

#include "commands/body_helpers.hpp"
#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "db/shift.hpp"
#include "db/wishes.hpp"
#include "error_text.hpp"
#include "model/store_records.hpp"

namespace harvo::commands {

namespace {



// Checked before the lock, so a faulty cell gets its own message even in company mode.
Outcome<void> check_cell(const model::Assignment& a) {
  // A rest cell needs nothing more, so any times or pattern it carries pass unchecked.
  if (a.kind == "rest") return {};
  if (a.kind == "custom") {
    // Both times must be set and the end must be strictly later. Example: 540 to 1020 passes,
    // while 600 to 600 or a missing end is refused with kEndBeforeStart.
    if (a.fromMin && a.toMin && *a.toMin > *a.fromMin) return {};
    return std::unexpected(std::string(kEndBeforeStart));
  }
  if (a.kind == "pattern") {
    if (a.patternId) return {};
    return std::unexpected(std::string("勤務のしかたを選んでください"));
  }
  // Any kind besides rest, custom and pattern is refused, so an unknown kind never reaches the
  // database.
  return std::unexpected(std::string("その入れ方はできません。もう一度選び直してください"));
}

Outcome<void> check_wish(const model::DayWish& w) {
  // Only a time wish carries hours; every other kind passes as it is.
  if (w.kind != "time") return {};
  if (!w.fromMin || !w.toMin) return std::unexpected(std::string("出られる時間を入れてください"));
  // Equal times are refused too, as a wish of no length.
  if (*w.toMin <= *w.fromMin) return std::unexpected(std::string(kEndBeforeStart));
  return {};
}

// Runs `write` under the lock once company mode is known to be off.

Outcome<std::vector<model::Assignment>> list_assignments(startup::Db& db, std::int32_t year, std::uint32_t month) {
  // Reading needs no company mode check, so listing works in company mode while each write below
  // goes through guarded_write.
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  return user_result(db::list_month_assignments(db.conn, year, month));
}

Outcome<void> set_assignment(startup::Db& db, const model::Assignment& a) {
  // An invalid cell returns its own error, and guarded_write is never called.
  if (auto c = check_cell(a); !c) return c;
  return guarded_write(db, [&](db::Connection& conn) { return db::set_month_assignment(conn, a); });
}

Outcome<void> clear_assignment(startup::Db& db, std::int64_t staff_id, const std::string& date) {
  // Nothing is checked here. Whether that staff member and date exist is left to
  // clear_month_assignment.
  return guarded_write(db, [&](db::Connection& conn) { return db::clear_month_assignment(conn, staff_id, date); });
}

Outcome<std::vector<db::ShiftBackup>> list_shift_backups(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  return user_result(db::list_month_backups(db.conn, year, month));
}

Outcome<void> restore_shift_backup(startup::Db& db, std::int64_t backup_id) {
  // Takes only a backup id, so there is no month to guard. The id alone picks what
  // restore_month_backup restores.
  return guarded_write(db, [&](db::Connection& conn) { return db::restore_month_backup(conn, backup_id); });
}

Outcome<std::vector<model::DayWish>> list_wishes(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  return user_result(db::list_month_wishes(db.conn, year, month));
}

Outcome<void> set_wish(startup::Db& db, const model::DayWish& w) {
  // A time wish without both times, or with an end not after its start, stops here before any
  // write.
  if (auto c = check_wish(w); !c) return c;
  return guarded_write(db, [&](db::Connection& conn) { return db::upsert_day_wish(conn, w); });
}

Outcome<void> clear_wish(startup::Db& db, std::int64_t staff_id, const std::string& date) {
  return guarded_write(db, [&](db::Connection& conn) { return db::delete_day_wish(conn, staff_id, date); });
}

}  // namespace

void add_month_commands(std::vector<Command>& table) {
  // The argument keys (staffId, backupId, assignment, wish) are the names the caller must send,
  // whatever the parameters are called.
  table.push_back({"list_assignments",
                   commands::bind(list_assignments, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back({"set_assignment", commands::bind(set_assignment, DbInput{}, Arg<model::Assignment>{"assignment"})});
  table.push_back(
      {"clear_assignment", commands::bind(clear_assignment, DbInput{}, Arg<std::int64_t>{"staffId"}, Arg<std::string>{"date"})});
  table.push_back({"list_shift_backups",
                   commands::bind(list_shift_backups, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back({"restore_shift_backup", commands::bind(restore_shift_backup, DbInput{}, Arg<std::int64_t>{"backupId"})});
  table.push_back(
      {"list_wishes", commands::bind(list_wishes, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back({"set_wish", commands::bind(set_wish, DbInput{}, Arg<model::DayWish>{"wish"})});
  table.push_back(
      {"clear_wish", commands::bind(clear_wish, DbInput{}, Arg<std::int64_t>{"staffId"}, Arg<std::string>{"date"})});
}

}  // namespace harvo::commands
