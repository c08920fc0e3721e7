#include "db/migrated_memory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/migrations.hpp"

namespace harvo::db {
namespace {

std::vector<std::string> column(Connection& c, const std::string& sql) {
  auto rows = c.query_list(sql, [](const Statement& s) { return s.is_null(0) ? std::string("NULL") : s.text(0); });
  EXPECT_TRUE(rows) << sql << ": " << rows.error().message;
  return rows ? *rows : std::vector<std::string>{};
}

// The whole database as text: every schema object with its SQL, the header values the schema
// depends on, and every row of every table (SQLite's own bookkeeping tables included) quoted.
std::vector<std::string> dump(Connection& c) {
  std::vector<std::string> out = column(c, "SELECT type||' '||name||' '||tbl_name||' '||COALESCE(sql,'') "
                                           "FROM sqlite_schema ORDER BY type,name");
  for (const char* pragma : {"user_version", "application_id", "page_size", "encoding", "auto_vacuum"})
    for (auto& v : column(c, std::string("PRAGMA ") + pragma)) out.push_back(pragma + (" " + v));
  for (const std::string& table : column(c, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name")) {
    std::vector<std::string> names = column(c, "SELECT name FROM pragma_table_info('" + table + "')");
    std::string cells = "'" + table + "'";
    for (const std::string& n : names) cells += "||','||quote(\"" + n + "\")";
    for (auto& row : column(c, "SELECT " + cells + " FROM \"" + table + "\" ORDER BY rowid")) out.push_back(row);
  }
  return out;
}

Connection migrated_the_long_way() {
  auto c = Connection::open_memory();
  EXPECT_TRUE(c);
  EXPECT_TRUE(run_migrations(*c));
  return std::move(*c);
}

TEST(MigratedMemory, EqualsADatabaseThatRanTheMigrations) {
  Connection expected = migrated_the_long_way();
  auto copied = open_migrated_memory();
  ASSERT_TRUE(copied) << copied.error().message;
  const std::vector<std::string> want = dump(expected);
  ASSERT_GT(want.size(), 30u);
  EXPECT_EQ(dump(*copied), want);
  EXPECT_EQ(schema_version(*copied).value_or(-1), kSchemaVersion);
  EXPECT_FALSE(copied->filename());  // still a private in-memory database, as before
  // Foreign keys are the connection's own setting: off, as on any newly opened connection.
  EXPECT_EQ(copied->query_value<std::int64_t>("PRAGMA foreign_keys").value_or(-1), 0);

  // The same rows and the same failures after identical writes, AUTOINCREMENT counters included.
  for (Connection* c : {&expected, &*copied}) {
    ASSERT_TRUE(c->exec("PRAGMA foreign_keys=ON"));
    ASSERT_TRUE(c->execute("UPDATE store SET name=?1", "本店"));
    ASSERT_TRUE(c->execute("INSERT INTO company_history(label,body,made_at) VALUES('a','{}','x')"));
    EXPECT_FALSE(c->execute("INSERT INTO staff_role(staff_id, role_id) VALUES(999, 999)"));
  }
  EXPECT_EQ(dump(*copied), dump(expected));
}

TEST(MigratedMemory, CopiesAreIndependentAndGrowPastTheImage) {
  auto first = open_migrated_memory();
  auto second = open_migrated_memory();
  ASSERT_TRUE(first && second);
  auto tx = first->transaction();
  ASSERT_TRUE(tx);
  // Well past the size of an empty store's image, so the copy has to grow.
  for (int i = 0; i < 3000; ++i)
    ASSERT_TRUE(first->execute("INSERT INTO calendar_day (date, kind, note) VALUES (?1, 'busy', ?2)",
                               "2026-01-01#" + std::to_string(i), std::string(200, 'x')));
  ASSERT_TRUE(tx->commit());
  EXPECT_EQ(first->query_value<std::int64_t>("SELECT count(*) FROM calendar_day").value_or(-1), 3000);
  EXPECT_EQ(second->query_value<std::int64_t>("SELECT count(*) FROM calendar_day").value_or(-1), 0);
  auto third = open_migrated_memory();
  ASSERT_TRUE(third);
  EXPECT_EQ(dump(*third), dump(*second));
}

}  // namespace
}  // namespace harvo::db
