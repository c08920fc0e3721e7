#include "db/connection.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <new>

#include "db/child_process.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/read_only_mount.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;

Connection memory() {
  auto c = Connection::open_memory();
  EXPECT_TRUE(c) << c.error().message;
  return std::move(*c);
}

TEST(Connection, BindsAndReadsEveryKindByNumber) {
  Connection c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, n INTEGER)"));
  std::optional<std::int64_t> none;
  std::optional<std::string> some = "x";
  // ?3 before ?1: numbers, not positions, decide.
  auto changed = c.execute("INSERT INTO t (s, i, r, n) VALUES (?3, ?1, ?2, ?4)", std::int64_t{1} << 40, 2.5,
                           std::string("日本語\0z", 11), none);
  ASSERT_TRUE(changed) << changed.error().message;
  EXPECT_EQ(*changed, 1);
  ASSERT_TRUE(c.execute("INSERT INTO t (i, r, s, n) VALUES (?1, ?2, ?3, ?4)", 7, 0.0, some, std::optional<int>(3)));

  auto rows = c.query_list("SELECT i, r, s, n FROM t ORDER BY i DESC", [](const Statement& s) {
    return std::tuple(s.get<std::int64_t>(0), s.get<double>(1), s.get<std::string>(2),
                      s.get<std::optional<std::int64_t>>(3));
  });
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0], std::tuple(std::int64_t{1} << 40, 2.5, std::string("日本語\0z", 11), std::nullopt));
  EXPECT_EQ((*rows)[1], std::tuple(std::int64_t{7}, 0.0, std::string("x"), std::optional<std::int64_t>(3)));
}

TEST(Connection, ReportsNoRowsAndDatabaseErrorsAsValues) {
  Connection c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (k TEXT PRIMARY KEY)"));
  auto missing = c.query_value<std::string>("SELECT k FROM t WHERE k = ?1", "a");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Error::Kind::no_rows);
  EXPECT_EQ(missing.error().message, "Query returned no rows");
  auto optional = c.query_optional<std::string>("SELECT k FROM t WHERE k = ?1", "a");
  ASSERT_TRUE(optional);
  EXPECT_FALSE(*optional);

  ASSERT_TRUE(c.execute("INSERT INTO t VALUES (?1)", "a"));
  auto dup = c.execute("INSERT INTO t VALUES (?1)", "a");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().kind, Error::Kind::database);
  EXPECT_NE(dup.error().message.find("UNIQUE constraint failed"), std::string::npos) << dup.error().message;

  auto bad = c.prepare("SELECT nope FROM t");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("no such column"), std::string::npos);
  // A second statement hidden after the first is refused rather than silently dropped.
  EXPECT_FALSE(c.prepare("SELECT 1; DELETE FROM t"));
  EXPECT_EQ(*c.query_value<std::int64_t>("SELECT COUNT(*) FROM t"), 1);
}

TEST(Connection, ReusesStatementsAndAllowsTheSameTextTwiceAtOnce) {
  Connection c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);"));
  constexpr std::string_view kSql = "SELECT v FROM t WHERE v >= ?1 ORDER BY v";
  auto outer = c.prepare(kSql);
  ASSERT_TRUE(outer && outer->bind_all(1));
  std::vector<std::int64_t> pairs;
  while (*outer->step()) {
    // The same text while the first is still stepping: a separate statement, its own bindings.
    auto inner = c.query_list(kSql, [](const Statement& s) { return s.int64(0); }, outer->int64(0));
    ASSERT_TRUE(inner);
    pairs.push_back(outer->int64(0) * 10 + static_cast<std::int64_t>(inner->size()));
  }
  EXPECT_EQ(pairs, (std::vector<std::int64_t>{13, 22, 31}));
  // Given back reset with cleared bindings: an unbound ?1 is NULL, so nothing matches.
  auto again = c.prepare(kSql);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again->step());
  // More distinct texts than the cache holds still work.
  for (int i = 0; i < 40; ++i) {
    auto v = c.query_value<std::int64_t>("SELECT " + std::to_string(i) + " + ?1", 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, i + 1);
  }
}

TEST(Connection, TransactionRollsBackUnlessCommitted) {
  Connection c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (v INTEGER)"));
  {
    auto tx = c.transaction();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(c.execute("INSERT INTO t VALUES (?1)", 1));
    EXPECT_TRUE(c.in_transaction());
  }
  EXPECT_FALSE(c.in_transaction());
  EXPECT_EQ(*c.query_value<std::int64_t>("SELECT COUNT(*) FROM t"), 0);
  {
    auto tx = c.transaction();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(c.execute("INSERT INTO t VALUES (?1)", 2));
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(*c.query_value<std::int64_t>("SELECT SUM(v) FROM t"), 2);
  // A second BEGIN inside an open one is SQLite's error, reported as a value.
  auto tx = c.transaction();
  ASSERT_TRUE(tx);
  auto nested = c.transaction();
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().kind, Error::Kind::database);
}

// A connection that refuses writes answers every one of them, however it is sent, with why; it reads
// on, and a copy of it, which changes nothing of it, is still made. Beside it, the plain connection
// writes.
TEST(Connection, RefusedWritesAnswerWhyAndCopiesAreStillMade) {
  testing::TempFolder dir;
  const Error why = Error::text("見るだけのデータです");
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refusing writes" : "plain");
    Connection c = memory();
    ASSERT_TRUE(c.exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)"));
    if (refused) {
      ASSERT_TRUE(c.refuse_writes(why));
    }
    EXPECT_EQ(c.write_refusal().has_value(), refused);
    const auto answered = [&](const Result<void>& r) { return r ? std::string("ok") : r.error().message; };
    const std::string expected = refused ? why.message : "ok";
    EXPECT_EQ(answered(c.exec("INSERT INTO t VALUES (2)")), expected);
    auto changed = c.execute("UPDATE t SET x = ?1", 5);
    EXPECT_EQ(changed ? std::string("ok") : changed.error().message, expected);
    auto tx = c.transaction();
    EXPECT_EQ(tx ? std::string("ok") : tx.error().message, expected);
    if (tx) {
      ASSERT_TRUE(tx->commit());
    }
    EXPECT_EQ(answered(c.exec("CREATE TEMP TABLE scratch (y)")), expected);

    const fs::path copy = dir / (refused ? "refused.db" : "plain.db");
    ASSERT_TRUE(c.vacuum_into(copy.string()));
    EXPECT_EQ(testing::query_int(copy, "SELECT SUM(x) FROM t"), refused ? 1 : 10);
    // The copy lifted nothing for what follows.
    EXPECT_EQ(answered(c.exec("DELETE FROM t")), expected);
    EXPECT_EQ(*c.query_value<std::int64_t>("SELECT COUNT(*) FROM t"), refused ? 1 : 0);
  }
}

// A check asked before each commit: where it answers an error, every write of the main database is
// rolled back and answers that error, however it was sent, and no transaction is left open; it is
// asked once a write, and never for a read, a write of the temporary database alone or a copy. A
// check that throws (out of memory) refuses the commit too, and nothing is thrown through SQLite.
// Beside them, the check that lets every commit through.
TEST(Connection, ACheckBeforeEachCommitRefusesTheWriteWithItsWords) {
  testing::TempFolder dir;
  const Error why = Error::text("保存していません");
  enum class Check { lets_through, refuses, throws };
  for (const Check check : {Check::lets_through, Check::refuses, Check::throws}) {
    SCOPED_TRACE(static_cast<int>(check));
    Connection c = memory();
    ASSERT_TRUE(c.exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)"));
    int asked = 0;
    ASSERT_TRUE(c.check_before_commit([&]() -> std::optional<Error> {
      ++asked;
      if (check == Check::throws) throw std::bad_alloc();
      return check == Check::refuses ? std::optional(why) : std::nullopt;
    }));
    const std::string expected = check == Check::lets_through ? "ok"
                                 : check == Check::refuses    ? why.message
                                                              : "the commit's check could not be asked";
    const auto answered = [&](const Result<void>& r) { return r ? std::string("ok") : r.error().message; };
    EXPECT_EQ(answered(c.exec("INSERT INTO t VALUES (2)")), expected);
    auto changed = c.execute("UPDATE t SET x = x + ?1", 10);
    EXPECT_EQ(changed ? std::string("ok") : changed.error().message, expected);
    {
      auto tx = c.transaction();
      ASSERT_TRUE(tx);
      ASSERT_TRUE(c.execute("INSERT INTO t VALUES (?1)", 3));
      ASSERT_TRUE(c.execute("INSERT INTO t VALUES (?1)", 4));
      EXPECT_EQ(answered(tx->commit()), expected);
    }
    EXPECT_FALSE(c.in_transaction());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(*c.query_value<std::string>("SELECT group_concat(x, ',') FROM t"),
              check == Check::lets_through ? "11,12,3,4" : "1");
    EXPECT_TRUE(c.exec("CREATE TEMP TABLE scratch (y); INSERT INTO scratch VALUES (1)"));
    ASSERT_TRUE(c.vacuum_into((dir / ("copy" + std::to_string(static_cast<int>(check)) + ".db")).string()));
    EXPECT_EQ(asked, 3);
  }
}

// A copy of a connection that refuses writes, which the place of the copy refuses (here a file on a
// disk mounted read-only), answers that failure of its own, not the connection's refusal; and the
// refusal holds again after it.
TEST(Connection, ACopyRefusedByItsPlaceTellsItsOwnFailure) {
  testing::TempFolder dir;
  testing::write_file(dir / "copy.db", "");
  testing::ReadOnlyMount mount(dir.path());
  if (!mount.read_only()) GTEST_SKIP() << "no right to mount a folder read-only";
  const Error why = Error::text("見るだけのデータです");
  Connection c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)"));
  ASSERT_TRUE(c.refuse_writes(why));
  auto copied = c.vacuum_into((dir / "copy.db").string());
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().kind, Error::Kind::database) << copied.error().message;
  EXPECT_EQ(copied.error().db_code, SQLITE_READONLY) << copied.error().message;
  auto after = c.exec("INSERT INTO t VALUES (2)");
  EXPECT_EQ(after ? std::string("ok") : after.error().message, why.message);
}

TEST(Connection, FileNamesAreNeverReadAsUris) {
  testing::TempFolder dir;
  // Run from inside the folder so a relative "file:" name lands there.
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    auto c = Connection::open("file:x.db?mode=memory");
    ASSERT_TRUE(c) << c.error().message;
    ASSERT_TRUE(c->exec("CREATE TABLE t (v)"));
    ASSERT_TRUE(c->filename());
  }
  std::filesystem::current_path(old);
  EXPECT_TRUE(std::filesystem::exists(dir / "file:x.db?mode=memory"));

  auto memory_name = Connection::open(dir / ":memory:");
  ASSERT_TRUE(memory_name);
  EXPECT_TRUE(memory_name->filename());
  EXPECT_FALSE(Connection::open_memory()->filename());
}

TEST(Connection, ReadOnlyOpenNeitherCreatesNorWrites) {
  testing::TempFolder dir;
  auto missing = Connection::open(dir / "none.db", OpenMode::read_only);
  EXPECT_FALSE(missing);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.db"));
  {
    auto c = Connection::open(dir / "a.db");
    ASSERT_TRUE(c && c->exec("CREATE TABLE t (v)"));
  }
  auto ro = Connection::open(dir / "a.db", OpenMode::read_only);
  ASSERT_TRUE(ro);
  auto write = ro->exec("INSERT INTO t VALUES (1)");
  ASSERT_FALSE(write);
  EXPECT_NE(write.error().message.find("readonly"), std::string::npos) << write.error().message;
}

// A file looked at alone: what its log beside it holds is not read, the log and the folder are
// left exactly as they were, and no character of the name is read as a URI's.
TEST(Connection, FileAloneIsReadWithoutTheLogBesideIt) {
  testing::TempFolder dir;
  for (const char* name : {"plain.db", "file:x.db?mode=memory", "a#b%41 c&immutable=0.db", "日本語.db"}) {
    const std::filesystem::path file = dir / name;
    {
      auto c = Connection::open(file);
      ASSERT_TRUE(c && c->exec("PRAGMA journal_mode = WAL; CREATE TABLE t (v); INSERT INTO t VALUES ('file')"));
    }
    ASSERT_TRUE(testing::killed_in_child([&] {
      auto c = Connection::open(file);
      if (c && c->exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO t VALUES ('log')")) std::raise(SIGKILL);
    })) << name;
    const auto names = testing::names_in(dir.path());
    const std::string log = testing::read_file(file.string() + "-wal");
    ASSERT_FALSE(log.empty()) << name;

    auto rows = [](Connection& c) {
      auto r = c.query_list("SELECT v FROM t ORDER BY rowid", [](const Statement& s) { return s.text(0); });
      return r ? *r : std::vector<std::string>{r.error().message};
    };
    auto alone = Connection::open(file, OpenMode::read_only_file_alone);
    ASSERT_TRUE(alone) << name << ": " << alone.error().message;
    EXPECT_EQ(rows(*alone), std::vector<std::string>{"file"}) << name;
    EXPECT_FALSE(alone->exec("INSERT INTO t VALUES ('x')")) << name;
    *alone = Connection();
    EXPECT_EQ(testing::names_in(dir.path()), names) << name;
    EXPECT_TRUE(testing::read_file(file.string() + "-wal") == log) << name;

    auto whole = Connection::open(file, OpenMode::read_only);
    ASSERT_TRUE(whole) << name;
    EXPECT_EQ(rows(*whole), (std::vector<std::string>{"file", "log"})) << name;
  }
  EXPECT_FALSE(Connection::open(dir / "missing.db", OpenMode::read_only_file_alone));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

// A database file may come from elsewhere: no statement may rewrite its schema behind SQLite's
// back, and what its schema holds (a view here) may not reach SQLite's own internals.
TEST(Connection, RefusesWhatAFileFromElsewhereCouldMisuse) {
  testing::TempFolder dir;
  auto file = Connection::open(dir / "a.db");
  ASSERT_TRUE(file) << file.error().message;
  Connection in_memory = memory();
  for (Connection* c : {&*file, &in_memory}) {
    ASSERT_TRUE(c->exec("CREATE TABLE t (v); CREATE VIEW tables_listed AS SELECT name FROM pragma_table_list"));
    ASSERT_TRUE(c->exec("PRAGMA writable_schema = ON"));
    EXPECT_FALSE(c->exec("UPDATE sqlite_schema SET sql = 'CREATE TABLE t (v, w)' WHERE name = 't'"));
    EXPECT_EQ(*c->query_value<std::string>("SELECT sql FROM sqlite_schema WHERE name = 't'"), "CREATE TABLE t (v)");
    auto listed = c->query_value<std::string>("SELECT name FROM tables_listed");
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().message.find("unsafe use"), std::string::npos) << listed.error().message;
  }
}

}  // namespace
}  // namespace harvo::db
