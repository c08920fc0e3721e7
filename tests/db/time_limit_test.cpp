#include "db/time_limit.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "db/temp_folder.hpp"

namespace harvo::db {
namespace {

using std::chrono::steady_clock;

// A statement that would run for ever stops once the limit has passed, and says it was stopped.
TEST(TimeLimit, AnEndlessStatementStopsAtTheLimit) {
  auto conn = Connection::open_memory();
  ASSERT_TRUE(conn);
  const Deadline deadline = Deadline::after(std::chrono::milliseconds(200));
  LockWaits waits;
  const WorkBounds bounds{deadline, waits};
  bound_by(*conn, bounds);
  const auto started = steady_clock::now();
  auto endless = conn->query_value<std::int64_t>(
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT MAX(n) FROM r");
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.error().db_code, 9);  // SQLITE_INTERRUPT
  EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(3));
}

// A file that another connection holds is tried again until the limit, not longer.
TEST(TimeLimit, ABusyFileIsTriedAgainUntilTheLimit) {
  testing::TempFolder dir;
  auto holder = Connection::open(dir / "held.db");
  ASSERT_TRUE(holder && holder->exec("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);"));
  auto reader = Connection::open(dir / "held.db", OpenMode::read_only);
  ASSERT_TRUE(reader);
  const Deadline deadline = Deadline::after(std::chrono::milliseconds(300));
  LockWaits waits;
  const WorkBounds bounds{deadline, waits};
  bound_by(*reader, bounds);
  const auto started = steady_clock::now();
  EXPECT_FALSE(reader->query_value<std::int64_t>("SELECT COUNT(*) FROM t"));
  const auto waited = steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(3));
}

// A lock that another connection holds may be held for as long as it likes, whatever the time
// limit: it is waited for a few seconds in all, and then told as held elsewhere. A second statement
// of the same work does not wait again.
TEST(TimeLimit, ALockHeldElsewhereIsWaitedForAFewSecondsInAll) {
  testing::TempFolder dir;
  auto holder = Connection::open(dir / "held.db");
  ASSERT_TRUE(holder && holder->exec("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);"));
  auto reader = Connection::open(dir / "held.db", OpenMode::read_only);
  ASSERT_TRUE(reader);
  const Deadline deadline = Deadline::after(std::chrono::minutes(10));
  LockWaits waits;
  const WorkBounds bounds{deadline, waits};
  bound_by(*reader, bounds);
  auto started = steady_clock::now();
  auto first = reader->query_value<std::int64_t>("SELECT COUNT(*) FROM t");
  const auto waited = steady_clock::now() - started;
  ASSERT_FALSE(first);
  EXPECT_TRUE(held_elsewhere(first.error()));
  EXPECT_GE(waited, kLockWaitInAll - std::chrono::milliseconds(100));
  EXPECT_LT(waited, kLockWaitInAll + std::chrono::seconds(3));
  started = steady_clock::now();
  auto second = reader->query_value<std::int64_t>("SELECT COUNT(*) FROM t");
  ASSERT_FALSE(second);
  EXPECT_TRUE(held_elsewhere(second.error()));
  EXPECT_LT(steady_clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_FALSE(deadline.passed());
}

// A FIFO at a database's name would hold its open until a writer comes: it is refused at once.
TEST(TimeLimit, AFifoIsNoDatabaseAndNothingWaitsOnIt) {
  testing::TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.db").c_str(), 0600), 0);
  const auto started = steady_clock::now();
  auto conn = Connection::open(dir / "fifo.db", OpenMode::read_only);
  EXPECT_FALSE(conn && conn->query_value<std::int64_t>("SELECT COUNT(*) FROM sqlite_schema"));
  EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(3));
}

}  // namespace
}  // namespace harvo::db
