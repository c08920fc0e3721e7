/*
 * Tests the store-condition functions against a fresh StoreDb per test: the store row, shift
 * patterns, need cells and calendar days. Each test seeds rows with raw SQL through s.exec, calls
 * the functions under test, then checks the tables with s.count and s.text or compares JSON text.
 * The fixture already holds three shift patterns and four "normal" need cells, which the expected
 * counts rely on.
 */
#include "db/conditions.hpp"

#include <gtest/gtest.h>

#include "db/store_fixture.hpp"
#include "json/record_write.hpp"

namespace harvo::db {
namespace {

using harvo::testing::StoreDb;
using model::NeedCell;

TEST(StoreConditions, StoreRowReadsAndWritesOnlyItsEditableColumns) {
  StoreDb s;
  s.exec("UPDATE store SET cost_locked = 1, setup_step = 4");
  auto store = read_store(s.conn);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->costLocked);
  EXPECT_FALSE(store->hasPin);
  s.exec("UPDATE store SET cost_locked = 0, pin_hash = 'x'");
  EXPECT_TRUE(read_store(s.conn)->hasPin);
  EXPECT_FALSE(read_store(s.conn)->costLocked);

  // edit sets costLocked true, setupStep 9 and hasPin false, so the read back below shows which
  // columns update_store_row leaves alone.
  model::Store edit{"本店", 62, std::nullopt, 1320, true, 9, false};
  ASSERT_TRUE(update_store_row(s.conn, edit));
  ASSERT_TRUE(write_setup_step(s.conn, 2));
  // costLocked stays false and hasPin true from the row, and setupStep 2 comes from
  // write_setup_step alone, not from the edit's 9.
  EXPECT_EQ(json::to_json_text(*read_store(s.conn)),
            R"({"name":"本店","openWeekdays":62,"openFrom":null,"openTo":1320,"costLocked":false,"setupStep":2,"hasPin":true})");
  // serialize_store, unlike the row write, gives every field of the value as passed.
  EXPECT_EQ(json::to_text(serialize_store(edit)),
            R"({"name":"本店","openWeekdays":62,"openFrom":null,"openTo":1320,"costLocked":true,"setupStep":9,"hasPin":false})");
}

TEST(StoreConditions, PatternsSaveInOrderAndRefuseAMissingId) {
  StoreDb s;
  // No id means a new pattern; after the fixture's three it is the fourth, with sort_order 4.
  auto id = save_shift_pattern(s.conn, {std::nullopt, "夜", 1320, 1800, 60});
  ASSERT_TRUE(id);
  auto list = list_shift_patterns(s.conn);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ(list->back(), (model::ShiftPattern{*id, "夜", 1320, 1800, 60, 4}));

  // Saving with an existing id rewrites that row in place and keeps its sort_order of 4.
  ASSERT_TRUE(save_shift_pattern(s.conn, {*id, "夜勤", 1320, 1740, 45}));
  EXPECT_EQ(list_shift_patterns(s.conn)->back(), (model::ShiftPattern{*id, "夜勤", 1320, 1740, 45, 4}));

  // An id with no row answers no_rows and adds nothing, so the count stays at 4.
  auto missing = save_shift_pattern(s.conn, {999, "x", 0, 60, 0});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Error::Kind::no_rows);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_pattern"), 4);

  // The first pattern of an empty table sorts first.
  s.exec("DELETE FROM shift_pattern");
  ASSERT_TRUE(save_shift_pattern(s.conn, {std::nullopt, "a", 0, 60, 0}));
  EXPECT_EQ(s.count("SELECT sort_order FROM shift_pattern"), 1);
}

TEST(StoreConditions, DeletingAPatternKeepsItsShiftsAsCustomTimes) {
  StoreDb s;
  s.exec(R"(
    INSERT INTO staff (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c');
    INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (1, '2025-04-01', 'pattern', 1);
    INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, break_min)
      VALUES (2, '2025-04-01', 'custom', 1, 600, 700, 10);
    INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (3, '2025-04-01', 'pattern', 2);
    INSERT INTO shift_backup (id, year, month) VALUES (1, 2025, 4);
    INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id) VALUES (1, 1, '2025-04-02', 'pattern', 1);
    INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id) VALUES (1, 1, '2025-04-03', 'rest', 1);
  )");
  EXPECT_EQ(*query_count_i64(s.conn, 1), 2);
  ASSERT_TRUE(delete_shift_pattern(s.conn, 1));
  // The pattern's own times, 540-1020 with a 45-minute break, are copied into the plain pattern
  // assignment, which turns custom and loses its pattern id.
  EXPECT_EQ(s.text("SELECT kind || ' ' || IFNULL(pattern_id, '-') || ' ' || from_min || '-' || to_min || '/' || "
                   "break_min FROM shift_assignment WHERE staff_id = 1"),
            "custom - 540-1020/45");
  // A hand-entered custom row keeps its own times, and names the pattern no more.
  EXPECT_EQ(s.text("SELECT kind || ' ' || IFNULL(pattern_id, '-') || ' ' || from_min || '-' || to_min || '/' || "
                   "break_min FROM shift_assignment WHERE staff_id = 2"),
            "custom - 600-700/10");
  // Backup copies are rewritten the same way as live assignments.
  EXPECT_EQ(s.text("SELECT kind || ' ' || IFNULL(pattern_id, '-') || ' ' || from_min || '-' || to_min || '/' || "
                   "break_min FROM shift_backup_row WHERE date = '2025-04-02'"),
            "custom - 540-1020/45");
  // A copy's rest row stays a rest row; it has no foreign key, so the deletion itself forgets the id.
  EXPECT_EQ(s.text("SELECT kind || ' ' || IFNULL(pattern_id, '-') FROM shift_backup_row WHERE date = '2025-04-03'"),
            "rest -");
  // Default need cells naming the deleted pattern go with it.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM need_default WHERE pattern_id = 1"), 0);
  EXPECT_EQ(s.text("SELECT kind || pattern_id FROM shift_assignment WHERE staff_id = 3"), "pattern2");
  EXPECT_EQ(*query_count_i64(s.conn, 1), 0);

  ASSERT_TRUE(delete_shift_pattern(s.conn, 2));
  // With patterns 1 and 2 gone, pattern 3 is the last one, so its deletion is refused as a
  // constraint and the row stays.
  auto last = delete_shift_pattern(s.conn, 3);
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().kind, Error::Kind::constraint);
  EXPECT_EQ(last.error().message, kLastPatternRefused);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_pattern"), 1);
}

TEST(StoreConditions, NeedCellsAreReplacedWholeAndClamped) {
  StoreDb s;
  // Traced: {3,1,0} is dropped for its zero count, {3,2,3} is kept, {4,1,150} is clamped to 99,
  // and both cells naming 99 as an id are dropped.
  ASSERT_TRUE(replace_need_default(s.conn, "busy", {{3, 1, 0}, {3, 2, 3}, {4, 1, 150}, {99, 1, 2}, {3, 99, 2}}));
  auto busy = read_need_default(s.conn, "busy");
  ASSERT_TRUE(busy);
  // The order of rows read back is not relied on, so they are sorted by count before comparing.
  std::sort(busy->begin(), busy->end(), [](auto& a, auto& b) { return a.count < b.count; });
  EXPECT_EQ(*busy, (std::vector<NeedCell>{{3, 2, 3}, {4, 1, 99}}));
  EXPECT_EQ(read_need_default(s.conn, "normal")->size(), 4u);  // other kinds untouched

  // Unlike defaults, an override keeps a count of 0, drops the -1 and clamps 150 to 99.
  ASSERT_TRUE(replace_need_override(s.conn, "2025-05-03", {{3, 1, 0}, {4, 1, -1}, {4, 2, 150}}));
  auto day = read_need_override(s.conn, "2025-05-03");
  ASSERT_TRUE(day);
  std::sort(day->begin(), day->end(), [](auto& a, auto& b) { return a.count < b.count; });
  EXPECT_EQ(*day, (std::vector<NeedCell>{{3, 1, 0}, {4, 2, 99}}));

  // The same role and pattern twice fails on the key, and nothing of the replacement remains.
  auto twice = replace_need_override(s.conn, "2025-05-03", {{3, 2, 1}, {3, 2, 2}});
  ASSERT_FALSE(twice);
  EXPECT_EQ(read_need_override(s.conn, "2025-05-03")->size(), 2u);
  // The failed replacement left no transaction open behind it.
  EXPECT_FALSE(s.conn.in_transaction());

  // An empty list clears the day's overrides.
  ASSERT_TRUE(replace_need_override(s.conn, "2025-05-03", {}));
  EXPECT_TRUE(read_need_override(s.conn, "2025-05-03")->empty());
}

TEST(StoreConditions, CalendarRowsOnlyForDaysThatAreNotPlain) {
  StoreDb s;
  ASSERT_TRUE(upsert_calendar_day(s.conn, "2024-02-29", "busy", ""));
  ASSERT_TRUE(upsert_calendar_day(s.conn, "2024-02-01", "normal", "棚卸し"));
  ASSERT_TRUE(upsert_calendar_day(s.conn, "2024-02-10", "closed", ""));
  ASSERT_TRUE(upsert_calendar_day(s.conn, "2024-03-01", "busy", ""));
  ASSERT_TRUE(upsert_calendar_day(s.conn, "2100-02-28", "quiet", ""));
  ASSERT_TRUE(upsert_calendar_day(s.conn, "2100-02-29", "quiet", ""));  // text, not a real date
  auto feb = list_calendar_days(s.conn, 2024, 2);
  ASSERT_TRUE(feb);
  EXPECT_EQ(json::to_json_text(*feb),
            R"([{"date":"2024-02-01","kind":"normal","note":"棚卸し"},{"date":"2024-02-10","kind":"closed","note":""},)"
            R"({"date":"2024-02-29","kind":"busy","note":""}])");
  // Only one of the two February 2100 rows is listed, since 2100 has no 29 February.
  EXPECT_EQ(list_calendar_days(s.conn, 2100, 2)->size(), 1u);

  // Setting a day back to normal with an empty note removes its row; a note of one space is kept
  // as given.
  ASSERT_TRUE(upsert_calendar_day(s.conn, "2024-02-10", "normal", ""));
  ASSERT_TRUE(upsert_calendar_day(s.conn, "2024-02-01", "busy", " "));
  EXPECT_EQ(json::to_json_text(*list_calendar_days(s.conn, 2024, 2)),
            R"([{"date":"2024-02-01","kind":"busy","note":" "},{"date":"2024-02-29","kind":"busy","note":""}])");
  // Month 13 answers an empty list, not an error.
  EXPECT_TRUE(list_calendar_days(s.conn, 2024, 13)->empty());
}

}  // namespace
}  // namespace harvo::db
