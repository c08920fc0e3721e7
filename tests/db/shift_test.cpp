/*
 * Tests the month-shift store functions against a real migrated store file: single-cell writes and
 * clears, month listing, saving a whole month, and restoring kept copies. The helpers build
 * Assignment values of the three kinds and read a month's rows or copies back. On a failed read
 * they record a non-fatal failure and return an empty list. The save tests rely on each save of a
 * non-empty month keeping its prior rows as a copy, pruned to the newest five for that month. The
 * restore tests rely on a restore swapping the current rows with a copy's rows as one unit, so
 * that any failure leaves both rows and copies as they were.
 */
#include "db/shift.hpp"

#include <gtest/gtest.h>

#include "db/conditions.hpp"
#include "db/store_file.hpp"

namespace harvo::db {
namespace {

using model::Assignment;
using testing::StoreFile;

// Only the pattern fields are set; the time, break and over-must-rest fields keep the Assignment
// defaults, so equality with listed rows also checks that the store reads them back as those
// defaults.
Assignment pattern_cell(std::int64_t staff, std::string date, std::int64_t pattern) {
  Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "pattern";
  a.patternId = pattern;
  return a;
}

// Sets a 30-minute break and overMustRest, so that a save or restore losing either column shows in
// the equality checks. 1740 exceeds the 1440 minutes of a day, and the tests expect it stored and
// read back unchanged.
Assignment custom_cell(std::int64_t staff, std::string date, std::int64_t from, std::int64_t to) {
  Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "custom";
  a.fromMin = from;
  a.toMin = to;
  a.breakMin = 30;
  a.overMustRest = true;
  return a;
}

Assignment rest_cell(std::int64_t staff, std::string date) {
  Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "rest";
  return a;
}

// Puts a pattern id on any cell, used to build rest and custom cells that still name a pattern.
Assignment naming(Assignment a, std::int64_t pattern) {
  a.patternId = pattern;
  return a;
}

// A failed read is recorded with the store's message and an empty list is returned, so the calling
// test keeps running and its comparison fails instead.
std::vector<Assignment> month(StoreFile& f, std::int32_t y, std::uint32_t m) {
  auto rows = list_month_assignments(f.conn, y, m);
  EXPECT_TRUE(rows) << rows.error().message;
  return rows ? *rows : std::vector<Assignment>{};
}

std::vector<ShiftBackup> copies(StoreFile& f, std::int32_t y, std::uint32_t m) {
  auto rows = list_month_backups(f.conn, y, m);
  EXPECT_TRUE(rows) << rows.error().message;
  return rows ? *rows : std::vector<ShiftBackup>{};
}

// Leap years follow the Gregorian rule: 2024 is divisible by 4 (29 days), 2100 is a century not
// divisible by 400 (28), 2000 is divisible by 400 (29). The other cases cover 30- and 31-day
// months and the year's first and last months.
TEST(MonthShifts, MonthBoundsFollowTheCalendar) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    const char* first;
    const char* last;
  };
  for (const Case& c : std::vector<Case>{{2024, 2, "2024-02-01", "2024-02-29"},
                                         {2100, 2, "2100-02-01", "2100-02-28"},
                                         {2000, 2, "2000-02-01", "2000-02-29"},
                                         {2026, 4, "2026-04-01", "2026-04-30"},
                                         {2026, 12, "2026-12-01", "2026-12-31"},
                                         {2026, 1, "2026-01-01", "2026-01-31"}}) {
    auto [first, last] = month_date_bounds(c.year, c.month);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

// Cells are keyed by staff and date: rewriting a cell replaces it, listing orders by date then
// staff, and only the asked month comes back.
TEST(MonthShifts, CellsRoundTripInDateThenStaffOrder) {
  StoreFile f;
  auto a = f.add_staff("A");
  auto b = f.add_staff("B");
  ASSERT_TRUE(set_month_assignment(f.conn, custom_cell(b, "2024-02-29", 1320, 1740)));
  ASSERT_TRUE(set_month_assignment(f.conn, pattern_cell(b, "2024-02-01", 2)));
  ASSERT_TRUE(set_month_assignment(f.conn, pattern_cell(a, "2024-02-01", 1)));
  ASSERT_TRUE(set_month_assignment(f.conn, pattern_cell(a, "2024-03-01", 1)));  // another month
  // Writing the same cell again keeps one row with the new values.
  Assignment rest{a, "2024-02-01", "rest"};
  ASSERT_TRUE(set_month_assignment(f.conn, rest));

  // A's rest on the 1st sorts before B's pattern on the 1st, then the 29th follows. A's day-1
  // pattern cell is gone because the rest cell replaced it, and the March row is not listed.
  std::vector<Assignment> want = {rest, pattern_cell(b, "2024-02-01", 2), custom_cell(b, "2024-02-29", 1320, 1740)};
  EXPECT_EQ(month(f, 2024, 2), want);

  ASSERT_TRUE(clear_month_assignment(f.conn, b, "2024-02-01"));
  ASSERT_TRUE(clear_month_assignment(f.conn, b, "2024-02-02"));  // nothing there: no failure
  // A's rest on the 1st and B's custom cell on the 29th remain.
  EXPECT_EQ(month(f, 2024, 2).size(), 2u);

  // A person or pattern that does not exist fails on the foreign key.
  EXPECT_FALSE(set_month_assignment(f.conn, pattern_cell(999, "2024-02-03", 1)));
  EXPECT_FALSE(set_month_assignment(f.conn, pattern_cell(a, "2024-02-03", 999)));

  // Every field is written in a fixed order, with null for a custom cell's unset pattern id.
  // staffId is 2 because B was the second staff row added to the fresh store.
  json::Value v = serialize_assignment(custom_cell(b, "2024-02-29", 1320, 1740));
  EXPECT_EQ(json::to_text(v),
            R"({"staffId":2,"date":"2024-02-29","kind":"custom","patternId":null,"fromMin":1320,"toMin":1740,)"
            R"("breakMin":30,"overMustRest":true})");
}

// Seven saves into April leave five copies, newest first, each holding the month as it stood
// before its save; May's row and May's empty copy list show that other months are untouched.
TEST(MonthShifts, SavingKeepsTheNewestFiveCopiesOfThatMonthOnly) {
  StoreFile f;
  auto a = f.add_staff("A");
  auto b = f.add_staff("B");
  ASSERT_TRUE(set_month_assignment(f.conn, pattern_cell(a, "2026-05-10", 1)));  // a neighbour month's row

  // An empty month makes no copy.
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, {pattern_cell(a, "2026-04-01", 1)}, "save 0"));
  EXPECT_TRUE(copies(f, 2026, 4).empty());

  // Save i writes i + 1 rows, so each copy is told apart by its row count.
  for (int i = 1; i <= 7; ++i) {
    std::vector<Assignment> rows;
    for (int d = 1; d <= i + 1; ++d) {
      char date[16];
      std::snprintf(date, sizeof date, "2026-04-%02d", d);
      // Staff alternate by day parity and pattern ids cycle through 1 to 3; for example, day 2
      // gives staff B with pattern 1 + 2 % 3 = 3.
      rows.push_back(pattern_cell(d % 2 ? a : b, date, 1 + d % 3));
    }
    ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, rows, "save " + std::to_string(i)));
    // After each save, the month holds exactly the given rows and nothing else.
    EXPECT_EQ(month(f, 2026, 4), rows);
  }
  auto list = copies(f, 2026, 4);
  ASSERT_EQ(list.size(), 5u);
  for (std::size_t k = 0; k < list.size(); ++k) {
    // Save i copies the i rows that save i-1 left, so copy k came from save 7 - k and holds that
    // many rows. Save 1 copies the single row of "save 0", and the copies of saves 1 and 2 were
    // pruned.
    int save = 7 - static_cast<int>(k);  // newest first
    EXPECT_EQ(list[k].note, "save " + std::to_string(save));
    EXPECT_EQ(list[k].rows, save) << "the rows as they stood before save " << save;
    EXPECT_EQ(list[k].year, 2026);
    EXPECT_EQ(list[k].month, 4u);
    // createdAt is checked only for length: 19 characters, as a date with a time to the second
    // takes.
    EXPECT_EQ(list[k].createdAt.size(), 19u);
  }
  // No copy row outlives its copy, so pruning takes a copy's rows with it.
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM shift_backup_row WHERE backup_id NOT IN (SELECT id FROM shift_backup)"), 0);
  EXPECT_EQ(month(f, 2026, 5).size(), 1u);
  EXPECT_TRUE(copies(f, 2026, 5).empty());
}

// A save that fails part-way must undo both the month's replacement and the copy it made, and must
// leave no open transaction on the connection.
TEST(MonthShifts, AFailedSaveLeavesMonthAndCopiesAsTheyWere) {
  StoreFile f;
  auto a = f.add_staff("A");
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, {pattern_cell(a, "2026-04-01", 1)}, "first"));
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, {pattern_cell(a, "2026-04-02", 2)}, "second"));
  auto before_rows = month(f, 2026, 4);
  auto before_copies = copies(f, 2026, 4);
  // The same person twice on one day fails the key.
  auto r = save_month_shifts(f.conn, 2026, 4, {pattern_cell(a, "2026-04-03", 1), pattern_cell(a, "2026-04-03", 2)},
                             "third");
  EXPECT_FALSE(r);
  EXPECT_EQ(month(f, 2026, 4), before_rows);
  EXPECT_EQ(copies(f, 2026, 4), before_copies);
  EXPECT_FALSE(f.conn.in_transaction());
}

TEST(MonthShifts, RestoringBringsRowsBackAndKeepsTheReplacedOnesAsACopy) {
  StoreFile f;
  auto a = f.add_staff("A");
  auto b = f.add_staff("B");
  std::vector<Assignment> v1 = {pattern_cell(a, "2026-04-01", 1), custom_cell(b, "2026-04-01", 600, 1500)};
  std::vector<Assignment> v2 = {pattern_cell(b, "2026-04-02", 3)};
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, v1, "シフトを作る"));
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, v2, "先月をもとに作る"));
  // A hand edit after the last save: the restore must not lose it.
  Assignment edited = custom_cell(a, "2026-04-30", 540, 600);
  ASSERT_TRUE(set_month_assignment(f.conn, edited));
  std::vector<Assignment> current = month(f, 2026, 4);

  auto list = copies(f, 2026, 4);
  // Only the second save made a copy, holding v1; the first found the month empty.
  ASSERT_EQ(list.size(), 1u);
  ASSERT_TRUE(restore_month_backup(f.conn, list[0].id));
  EXPECT_EQ(month(f, 2026, 4), v1) << "every column comes back, break and over-must-rest included";

  list = copies(f, 2026, 4);
  ASSERT_EQ(list.size(), 1u) << "the restored copy is consumed, the replaced rows kept";
  EXPECT_EQ(list[0].note, kRestoreNote);
  // The new copy holds the two rows that were current: v2's row and the hand edit.
  EXPECT_EQ(list[0].rows, static_cast<std::int64_t>(current.size()));

  // And the restore can itself be undone.
  ASSERT_TRUE(restore_month_backup(f.conn, list[0].id));
  EXPECT_EQ(month(f, 2026, 4), current);

  // A copy id that no longer exists fails before anything changes.
  auto gone = restore_month_backup(f.conn, list[0].id);
  ASSERT_FALSE(gone);
  // The missing id is reported as no_rows, and the following checks show the month and its copy
  // list unchanged.
  EXPECT_EQ(gone.error().kind, Error::Kind::no_rows);
  EXPECT_EQ(month(f, 2026, 4), current);
  EXPECT_EQ(copies(f, 2026, 4).size(), 1u);
}

// The restore makes a new copy while five exist, so the copy being restored must not be pruned
// first. Saves 2 to 6 copied 1 to 5 rows, so the oldest copy holds 1. After the restore the month
// has that one row and the list is back at five, headed by the six replaced rows.
TEST(MonthShifts, RestoringTheOldestOfFiveCopiesKeepsItsRows) {
  StoreFile f;
  auto a = f.add_staff("A");
  for (int i = 1; i <= 6; ++i) {
    std::vector<Assignment> rows;
    // Save i writes days 1 to i; with at most six saves, every day fits the single-digit
    // "2026-04-0" prefix.
    for (int d = 1; d <= i; ++d) rows.push_back(pattern_cell(a, "2026-04-0" + std::to_string(d), 1));
    ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, rows, "save"));
  }
  auto list = copies(f, 2026, 4);
  ASSERT_EQ(list.size(), 5u);
  const ShiftBackup oldest = list.back();
  ASSERT_EQ(oldest.rows, 1);
  ASSERT_TRUE(restore_month_backup(f.conn, oldest.id));
  EXPECT_EQ(month(f, 2026, 4).size(), 1u);
  list = copies(f, 2026, 4);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list.front().rows, 6) << "the month as it stood before the restore";
}

TEST(MonthShifts, RestoreTouchesOnlyItsOwnMonthAndRollsBackWhenAPersonIsGone) {
  StoreFile f;
  auto a = f.add_staff("A");
  auto sample = f.add_staff("sample");
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 3, {pattern_cell(sample, "2026-03-05", 1)}, "march"));
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 3, {pattern_cell(a, "2026-03-06", 1)}, "march again"));
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, {pattern_cell(a, "2026-04-06", 2)}, "april"));
  // The newest March copy holds the sample person's row from the first March save.
  auto march_copy = copies(f, 2026, 3).at(0);

  // Restoring March replaces March, whatever month is on screen.
  auto april = month(f, 2026, 4);
  ASSERT_TRUE(restore_month_backup(f.conn, march_copy.id));
  EXPECT_EQ(month(f, 2026, 4), april);
  EXPECT_EQ(month(f, 2026, 3), std::vector<Assignment>{pattern_cell(sample, "2026-03-05", 1)});

  // Save again so a copy holds the sample person, then delete that person: the copy keeps the
  // row, but restoring it fails on the staff key and changes nothing.
  ASSERT_TRUE(save_month_shifts(f.conn, 2026, 3, {pattern_cell(a, "2026-03-07", 3)}, "march third"));
  auto holding = copies(f, 2026, 3).at(0);
  ASSERT_TRUE(f.conn.execute("DELETE FROM staff WHERE id = ?1", sample));
  // Deleting the staff row left the copy's row for that id in place.
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM shift_backup_row WHERE staff_id = " + std::to_string(sample)), 1);
  auto rows_before = month(f, 2026, 3);
  auto copies_before = copies(f, 2026, 3);
  // The copy's row names staff that no longer exists, so the restore fails on the staff key; the
  // checks after it show March's rows and copies unmoved.
  EXPECT_FALSE(restore_month_backup(f.conn, holding.id));
  EXPECT_EQ(month(f, 2026, 3), rows_before);
  EXPECT_EQ(copies(f, 2026, 3), copies_before);
}

// Rest and custom rows that still carry the id of a deleted pattern must restore with no pattern
// id, keeping their kind and times. D's row names pattern 1, which still exists, and comes back
// unchanged.
TEST(MonthShifts, ACopyWhoseRestAndCustomRowsNamedADeletedPatternRestores) {
  // How the copy came to name a pattern that is gone: the deletion as it is made now, or a store
  // written by an earlier version, whose deletion left the id on the copy's rest and custom rows.
  struct Case {
    const char* how;
    void (*delete_pattern)(StoreFile&, std::int64_t);
  };
  const Case cases[] = {
      {"deleted now", [](StoreFile& f, std::int64_t id) { ASSERT_TRUE(delete_shift_pattern(f.conn, id)); }},
      {"left by an earlier version",
       [](StoreFile& f, std::int64_t id) {
         ASSERT_TRUE(f.conn.execute("DELETE FROM shift_pattern WHERE id = ?1", id));
       }},
  };
  for (const Case& c : cases) {
    // Both cases run the same checks, so each failure is labelled with its case.
    SCOPED_TRACE(c.how);
    StoreFile f;
    auto a = f.add_staff("A");
    auto b = f.add_staff("B");
    auto d = f.add_staff("D");
    const std::vector<Assignment> copied = {naming(rest_cell(a, "2026-04-01"), 2),
                                            naming(custom_cell(b, "2026-04-01", 600, 900), 2),
                                            pattern_cell(d, "2026-04-01", 1)};
    ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, copied, "シフトを作る"));
    // This second save copies the three rows of `copied`, the copy restored below.
    ASSERT_TRUE(save_month_shifts(f.conn, 2026, 4, {pattern_cell(a, "2026-04-02", 3)}, "シフトを作る"));
    // Pattern 2 is removed, while pattern 1, named by D's row, stays.
    c.delete_pattern(f, 2);

    auto restored = restore_month_backup(f.conn, copies(f, 2026, 4).at(0).id);
    ASSERT_TRUE(restored) << restored.error().message;
    const std::vector<Assignment> expected = {rest_cell(a, "2026-04-01"), custom_cell(b, "2026-04-01", 600, 900),
                                              pattern_cell(d, "2026-04-01", 1)};
    EXPECT_EQ(month(f, 2026, 4), expected) << "kinds and times kept, only the gone pattern forgotten";
  }
}

}  // namespace
}  // namespace harvo::db
