#pragma once

// A month's schedule: one `shift_assignment` row per staff member and day, and the restorable
// copies of earlier versions of a month (`shift_backup` with its `shift_backup_row` rows).
// Replacing a whole month always keeps what it replaces as a copy; each month keeps its newest five
// copies.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/store_records.hpp"

namespace harvo::db {

// How many copies of one month are kept.
inline constexpr int kMonthCopiesKept = 5;

// The note of the copy that restoring a copy leaves of the month it replaces.
inline constexpr std::string_view kRestoreNote = "控えから戻す";

// One restorable copy of a month, as listed.
struct ShiftBackup {
  std::int64_t id = 0;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::string createdAt;  // UTC, "YYYY-MM-DD HH:MM:SS"
  std::string note;       // the action whose save replaced the copied rows
  std::int64_t rows = 0;
  bool operator==(const ShiftBackup&) const = default;
};
void write(json::Writer& w, const ShiftBackup& b);

// The first and last date texts of a month ("YYYY-MM-01", "YYYY-MM-dd"), zero-padded. Every month
// statement selects dates BETWEEN the two, comparing texts. Callers pass a month of 1..12.
std::pair<std::string, std::string> month_date_bounds(std::int32_t year, std::uint32_t month);

// The month's rows, ordered by date, then staff id.
Result<std::vector<model::Assignment>> list_month_assignments(Connection& conn, std::int32_t year, std::uint32_t month);

// Replaces the whole month with `rows` (inserted in the given order) in one transaction. When the
// month had rows, they are first kept as a copy with `note`, and the month's copies beyond the
// newest five are dropped. Any failure leaves the month and its copies as they were.
Result<void> save_month_shifts(Connection& conn, std::int32_t year, std::uint32_t month,
                               const std::vector<model::Assignment>& rows, std::string_view note);

// The month's copies, newest first, with their row counts.
Result<std::vector<ShiftBackup>> list_month_backups(Connection& conn, std::int32_t year, std::uint32_t month);

// Puts a copy's rows back in place of its own month and consumes the copy, in one transaction. The
// rows it replaces are kept as a new copy (note `kRestoreNote`) first, so a restore can itself be
// undone. A copy id that does not exist fails with no_rows before anything changes.
Result<void> restore_month_backup(Connection& conn, std::int64_t backup_id);

// Writes one cell (insert, or update of the person's row of that date). Makes no copy.
Result<void> set_month_assignment(Connection& conn, const model::Assignment& a);

// Removes one cell; removing a cell that is not there is no failure.
Result<void> clear_month_assignment(Connection& conn, std::int64_t staff_id, std::string_view date);

// The record as an in-memory JSON value (keys in declared order).
json::Value serialize_assignment(const model::Assignment& a);

}  // namespace harvo::db
