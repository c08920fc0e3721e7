/*
 * Tests the store's day-wish and actual-work tables through their upsert, delete and month-list
 * calls on a StoreFile. The wishes and actual helpers wrap the list calls and record any failure.
 * Each test writes rows, replaces some by writing the same person and date again, and checks the
 * month list's bounds and order. It then deletes rows and checks that removing a staff row takes
 * that person's rows with it.
 */
#include <gtest/gtest.h>

#include "db/actual_work.hpp"
#include "db/store_file.hpp"
#include "db/wishes.hpp"

namespace harvo::db {
namespace {

using model::ActualWork;
using model::DayWish;
using testing::StoreFile;

std::vector<DayWish> wishes(StoreFile& f, std::int32_t y, std::uint32_t m) {
  auto r = list_month_wishes(f.conn, y, m);
  EXPECT_TRUE(r) << r.error().message;
  // On a failed read the test records the error and goes on with an empty list, so the comparison
  // after it fails instead of reading an error value.
  return r ? *r : std::vector<DayWish>{};
}

std::vector<ActualWork> actual(StoreFile& f, std::int32_t y, std::uint32_t m) {
  auto r = list_actual_work(f.conn, y, m);
  EXPECT_TRUE(r) << r.error().message;
  return r ? *r : std::vector<ActualWork>{};
}

TEST(DayWishes, UpsertReplacesTheWishAndTheMonthListIsBoundedAndOrdered) {
  StoreFile f;
  auto a = f.add_staff("A");
  auto b = f.add_staff("B");
  DayWish late{b, "2026-04-30", "time", 1320, 1560};  // next-day end kept exactly
  DayWish first{a, "2026-04-30", "time", 600, 900};
  ASSERT_TRUE(upsert_day_wish(f.conn, late));
  ASSERT_TRUE(upsert_day_wish(f.conn, first));
  // Switching to a day-off wish with null times clears the stored times.
  DayWish rest{a, "2026-04-30", "prefer_rest", std::nullopt, std::nullopt};
  ASSERT_TRUE(upsert_day_wish(f.conn, rest));
  DayWish early{b, "2026-04-01", "must_rest", 60, 120};  // times of other kinds stored as sent
  ASSERT_TRUE(upsert_day_wish(f.conn, early));
  ASSERT_TRUE(upsert_day_wish(f.conn, DayWish{a, "2026-05-01", "must_rest"}));
  ASSERT_TRUE(upsert_day_wish(f.conn, DayWish{a, "2026-03-31", "must_rest"}));

  // April's list leaves out the 31 March and 1 May wishes and orders by date, with A before B on
  // the 30th; A's entry is the rest wish, so the upsert replaced the time wish rather than adding
  // a row.
  EXPECT_EQ(wishes(f, 2026, 4), (std::vector<DayWish>{early, rest, late}));

  ASSERT_TRUE(delete_day_wish(f.conn, a, "2026-04-30"));
  ASSERT_TRUE(delete_day_wish(f.conn, a, "2026-04-30"));  // already gone: no failure
  EXPECT_EQ(wishes(f, 2026, 4), (std::vector<DayWish>{early, late}));

  // Staff id 999 was never added, so the store refuses the row.
  EXPECT_FALSE(upsert_day_wish(f.conn, DayWish{999, "2026-04-02", "must_rest"})) << "no such person";

  // Deleting a person takes their wishes along.
  ASSERT_TRUE(f.conn.execute("DELETE FROM staff WHERE id = ?1", b));
  // With B gone and A's April wish deleted above, April has nothing left.
  EXPECT_TRUE(wishes(f, 2026, 4).empty());
}

TEST(ActualWorkRows, UpsertReplacesTheWholeRowAndLeapFebruaryIsComplete) {
  StoreFile f;
  auto a = f.add_staff("A");
  auto b = f.add_staff("B");
  ActualWork absent{a, "2024-02-29", false, std::nullopt, std::nullopt, std::nullopt, ""};
  ActualWork longer{b, "2024-02-01", true, 540, 1100, 60, "残業"};
  ASSERT_TRUE(upsert_actual_work(f.conn, ActualWork{a, "2024-02-29", true, 600, 900, 15, "first"}));
  // Same person and date as the row before: the whole row, times, break and note included, is
  // replaced by the absent one.
  ASSERT_TRUE(upsert_actual_work(f.conn, absent));
  ASSERT_TRUE(upsert_actual_work(f.conn, longer));
  ASSERT_TRUE(upsert_actual_work(f.conn, ActualWork{a, "2024-03-01", true, 1, 2, 0, ""}));

  // February 2024 has 29 days, so the 29th is listed and 1 March is not; rows come in date order.
  EXPECT_EQ(actual(f, 2024, 2), (std::vector<ActualWork>{longer, absent}));
  EXPECT_EQ(f.count("SELECT worked FROM actual_work WHERE date = '2024-02-29'"), 0);

  ASSERT_TRUE(delete_actual_work(f.conn, a, "2024-02-29"));
  // No row exists for the 28th, and the delete still succeeds.
  ASSERT_TRUE(delete_actual_work(f.conn, a, "2024-02-28"));
  EXPECT_EQ(actual(f, 2024, 2), std::vector<ActualWork>{longer});

  EXPECT_FALSE(upsert_actual_work(f.conn, ActualWork{999, "2024-02-02", true}));
  ASSERT_TRUE(f.conn.execute("DELETE FROM staff WHERE id = ?1", b));
  EXPECT_TRUE(actual(f, 2024, 2).empty());
}

}  // namespace
}  // namespace harvo::db
