#include "db/migrations.hpp"

#include <gtest/gtest.h>

#include <map>

namespace harvo::db {
namespace {

Connection memory() {
  auto c = Connection::open_memory();
  EXPECT_TRUE(c);
  EXPECT_TRUE(c->exec("PRAGMA foreign_keys = ON"));
  return std::move(*c);
}

// A database that ran only the first k steps, as an older release left it.
Connection at_version(int k) {
  Connection c = memory();
  EXPECT_TRUE(c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"));
  for (int v = 1; v <= k; ++v) {
    auto r = apply_migration(c, v, migration_scripts()[static_cast<std::size_t>(v - 1)]);
    EXPECT_TRUE(r) << v << ": " << r.error().message;
  }
  return c;
}

std::vector<std::string> strings(Connection& c, const std::string& sql) {
  auto rows = c.query_list(sql, [](const Statement& s) { return s.is_null(0) ? std::string("NULL") : s.text(0); });
  EXPECT_TRUE(rows) << sql << ": " << rows.error().message;
  return rows ? *rows : std::vector<std::string>{};
}

std::int64_t count(Connection& c, const std::string& sql) {
  auto v = c.query_value<std::int64_t>(sql);
  EXPECT_TRUE(v) << sql;
  return v ? *v : -1;
}

// Every table with its columns as "name type notnull default pk", in declared order.
std::map<std::string, std::vector<std::string>> shape(Connection& c) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& table : strings(c, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
    out[table] = strings(c, "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || COALESCE(dflt_value, '-') || "
                            "' ' || pk FROM pragma_table_info('" + table + "') ORDER BY cid");
  }
  out["(indexes)"] = strings(c, "SELECT name || ' ' || tbl_name FROM sqlite_schema WHERE type = 'index' AND "
                                "name NOT LIKE 'sqlite_autoindex%' ORDER BY name");
  out["(foreign keys)"] = strings(
      c, "SELECT m.name || '.' || f.\"from\" || '>' || f.\"table\" || '.' || f.\"to\" || ' ' || f.on_delete "
         "FROM sqlite_schema m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY 1");
  return out;
}

TEST(Migrations, FreshDatabaseGetsEveryStepAndSeed) {
  Connection c = memory();
  ASSERT_TRUE(run_migrations(c));
  EXPECT_EQ(strings(c, "SELECT version FROM schema_version ORDER BY rowid"),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
  EXPECT_EQ(strings(c, "SELECT id||'|'||name||'|'||open_weekdays||'|'||open_from||'|'||open_to||'|'||cost_locked||'|'||"
                       "COALESCE(pin_salt,'-')||COALESCE(pin_hash,'-')||'|'||setup_step FROM store"),
            (std::vector<std::string>{"1||127|660|1380|0|--|0"}));
  EXPECT_EQ(strings(c, "SELECT id||' '||name||' '||sort_order||' '||active FROM role ORDER BY id"),
            (std::vector<std::string>{"1 店長 1 1", "2 責任者 2 1", "3 ホール 3 1", "4 キッチン 4 1"}));
  EXPECT_EQ(strings(c, "SELECT id||' '||name||' '||start_min||'-'||end_min||' '||break_min||' '||sort_order "
                       "FROM shift_pattern ORDER BY id"),
            (std::vector<std::string>{"1 早番 540-1020 45 1", "2 遅番 840-1320 45 2", "3 通し 540-1080 60 3"}));
  EXPECT_EQ(strings(c, "SELECT day_kind||' '||role_id||' '||pattern_id||' '||count FROM need_default "
                       "WHERE store_id = 1 ORDER BY rowid"),
            (std::vector<std::string>{"normal 3 1 1", "normal 3 2 1", "normal 4 1 1", "normal 4 2 1", "busy 3 1 2",
                                      "busy 3 2 2", "busy 3 3 1", "busy 4 1 1", "busy 4 2 1", "quiet 3 1 1",
                                      "quiet 3 2 1", "quiet 4 2 1"}));
  EXPECT_EQ(strings(c, "SELECT id||' '||name||' '||sort_order FROM coverage_group"),
            (std::vector<std::string>{"1 店長・責任者 1"}));
  EXPECT_EQ(strings(c, "SELECT group_id||' '||role_id FROM coverage_group_role ORDER BY role_id"),
            (std::vector<std::string>{"1 1", "1 2"}));
  EXPECT_EQ(strings(c, "SELECT group_id||' '||day_kind||' '||count FROM coverage_need ORDER BY rowid"),
            (std::vector<std::string>{"1 normal 0", "1 busy 0", "1 quiet 0"}));
  EXPECT_EQ(strings(c, "SELECT key||'='||value FROM app_setting"), (std::vector<std::string>{"update_check=on"}));
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM legal_setting"), 29);
  EXPECT_EQ(strings(c, "SELECT key||'='||COALESCE(value,'NULL') FROM legal_setting WHERE key IN "
                       "('night_from_min','night_to_min','legal_holiday_weekday','rate_night','flex_work') ORDER BY key"),
            (std::vector<std::string>{"flex_work=0", "legal_holiday_weekday=NULL", "night_from_min=1320",
                                      "night_to_min=1740", "rate_night=0.25"}));
  for (const char* empty : {"staff", "staff_role", "need_override", "calendar_day", "day_wish", "shift_assignment",
                            "shift_backup", "shift_backup_row", "actual_work", "scheduling_rules", "company_state",
                            "company_history"}) {
    EXPECT_EQ(count(c, std::string("SELECT COUNT(*) FROM ") + empty), 0) << empty;
  }
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'wage_rate'"), 0);
}

// The stored format: columns in declaration order, later columns after earlier ones.
TEST(Migrations, ColumnOrderOfEveryTable) {
  Connection c = memory();
  ASSERT_TRUE(run_migrations(c));
  auto columns = [&](const std::string& t) {
    return strings(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('" + t +
                          "') ORDER BY cid)")[0];
  };
  std::map<std::string, std::string> expected = {
      {"store", "id,name,open_weekdays,open_from,open_to,cost_locked,pin_salt,pin_hash,setup_step"},
      {"role", "id,store_id,name,sort_order,active"},
      {"staff", "id,store_id,name,employment,status,started_on,birthday,available_weekdays,available_from,"
                "available_to,fixed_weekdays,desired_days,desired_hours,max_consecutive,hourly_wage,monthly_wage,"
                "sort_order,is_sample,created_at,updated_at,commute_fee,allowance,weekly_hours"},
      {"staff_role", "staff_id,role_id"},
      {"shift_pattern", "id,store_id,name,start_min,end_min,break_min,sort_order"},
      {"need_default", "store_id,day_kind,role_id,pattern_id,count"},
      {"need_override", "date,role_id,pattern_id,count"},
      {"calendar_day", "date,kind,note"},
      {"day_wish", "staff_id,date,kind,from_min,to_min"},
      {"shift_assignment", "staff_id,date,kind,pattern_id,from_min,to_min,over_must_rest,break_min"},
      {"shift_backup", "id,year,month,created_at,note"},
      {"shift_backup_row", "backup_id,staff_id,date,kind,pattern_id,from_min,to_min,over_must_rest,break_min"},
      {"coverage_group", "id,store_id,name,sort_order"},
      {"coverage_group_role", "group_id,role_id"},
      {"coverage_need", "group_id,day_kind,count"},
      {"actual_work", "staff_id,date,worked,start_min,end_min,break_min,note"},
      {"legal_setting", "key,value,note"},
      {"app_setting", "key,value"},
      {"scheduling_rules", "id,body"},
      {"company_state", "id,revision,body"},
      {"company_history", "id,label,body,made_at"},
      {"schema_version", "version"},
  };
  for (const auto& [table, cols] : expected) EXPECT_EQ(columns(table), cols) << table;
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name <> 'sqlite_sequence'").size(),
            expected.size());
}

TEST(Migrations, CurrentDatabaseIsLeftAsItIsAndNewerIsNeverTouched) {
  Connection c = memory();
  ASSERT_TRUE(run_migrations(c));
  ASSERT_TRUE(c.exec("UPDATE store SET name = 'x'"));
  auto before = shape(c);
  ASSERT_TRUE(run_migrations(c));
  EXPECT_EQ(shape(c), before);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM schema_version"), 14);
  EXPECT_EQ(strings(c, "SELECT name FROM store"), (std::vector<std::string>{"x"}));

  ASSERT_TRUE(c.exec("INSERT INTO schema_version VALUES (15)"));
  ASSERT_TRUE(run_migrations(c));
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM schema_version"), 15);
  EXPECT_EQ(*schema_version(c), 15);
}

// However far above the current version a file is, the runner applies nothing to it.
TEST(Migrations, NoNewerVersionIsMistakenForAnOlderOne) {
  for (std::int64_t newer : {std::int64_t{15}, std::int64_t{4294967297}, std::int64_t{9223372036854775807}}) {
    Connection c = memory();
    ASSERT_TRUE(c.exec("CREATE TABLE schema_version (version INTEGER NOT NULL);"));
    ASSERT_TRUE(c.execute("INSERT INTO schema_version (version) VALUES (?1)", newer));
    auto r = run_migrations(c);
    EXPECT_TRUE(r) << newer << ": " << (r ? "" : r.error().message);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_schema"), 1) << newer;
    EXPECT_EQ(*schema_version(c), newer);
  }
}

// Each older version upgrades to exactly the schema a fresh database gets.
TEST(Migrations, EveryEarlierVersionUpgradesToTheFreshShape) {
  Connection fresh = memory();
  ASSERT_TRUE(run_migrations(fresh));
  auto target = shape(fresh);
  for (int k = 0; k < kSchemaVersion; ++k) {
    Connection c = at_version(k);
    auto r = run_migrations(c);
    ASSERT_TRUE(r) << "from " << k << ": " << r.error().message;
    EXPECT_EQ(shape(c), target) << "from " << k;
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM schema_version"), 14) << "from " << k;
    EXPECT_EQ(count(c, "SELECT COUNT(DISTINCT version) FROM schema_version"), 14) << "from " << k;
  }
}

TEST(Migrations, NightWindowMovesIntoTheLabourLawSettings) {
  Connection c = at_version(5);
  ASSERT_TRUE(c.exec("UPDATE store SET night_from_min = 1300, night_to_min = 1800"));
  ASSERT_TRUE(run_migrations(c));
  EXPECT_EQ(strings(c, "SELECT value FROM legal_setting WHERE key IN ('night_from_min', 'night_to_min') ORDER BY key"),
            (std::vector<std::string>{"1300", "1800"}));
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM pragma_table_info('store') WHERE name LIKE 'night%'"), 0);
}

TEST(Migrations, StoresAlreadyInUseSkipTheFirstRunSetup) {
  struct Case {
    const char* setup;
    int step;
  };
  for (const Case& k : {Case{"", 0}, Case{"UPDATE store SET name = '駅前店'", 9},
                        Case{"INSERT INTO staff (name) VALUES ('佐藤')", 9}}) {
    Connection c = at_version(8);
    ASSERT_TRUE(c.exec(k.setup));
    ASSERT_TRUE(run_migrations(c));
    EXPECT_EQ(count(c, "SELECT setup_step FROM store"), k.step) << k.setup;
  }
}

TEST(Migrations, FailingStepRollsBackAndStopsTheRun) {
  // A stray table where step 12 wants to make one.
  Connection c = at_version(10);
  ASSERT_TRUE(c.exec("CREATE TABLE app_setting (k TEXT)"));
  auto r = run_migrations(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Error::Kind::database);
  EXPECT_NE(r.error().message.find("already exists"), std::string::npos) << r.error().message;
  EXPECT_EQ(*schema_version(c), 11);  // step 11 stays committed
  EXPECT_FALSE(c.in_transaction());
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM pragma_table_info('app_setting')"), 1);  // untouched
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM pragma_table_info('staff') WHERE name = 'weekly_hours'"), 0);

  // Tables made by hand but no recorded version: step 1 fails, nothing is recorded.
  Connection d = memory();
  ASSERT_TRUE(d.exec("CREATE TABLE store (id INTEGER)"));
  ASSERT_FALSE(run_migrations(d));
  EXPECT_EQ(count(d, "SELECT COUNT(*) FROM schema_version"), 0);
  EXPECT_EQ(count(d, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'role'"), 0);
}

TEST(Migrations, DeletesFollowTheDeclaredForeignKeys) {
  Connection c = memory();
  ASSERT_TRUE(run_migrations(c));
  ASSERT_TRUE(c.exec(R"sql(
    INSERT INTO staff (id, name) VALUES (1, 'a');
    INSERT INTO staff_role VALUES (1, 3);
    INSERT INTO day_wish (staff_id, date, kind) VALUES (1, '2026-01-05', 'must_rest');
    INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (1, '2026-01-05', 'pattern', 1);
    INSERT INTO actual_work (staff_id, date) VALUES (1, '2026-01-05');
    INSERT INTO need_override VALUES ('2026-01-05', 3, 1, 2);
    INSERT INTO shift_backup (id, year, month) VALUES (1, 2026, 1);
    INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id) VALUES (1, 1, '2026-01-05', 'pattern', 1);
  )sql"));
  // A role still named by needs or people cannot go; its coverage rows would go with it.
  EXPECT_FALSE(c.exec("DELETE FROM role WHERE id = 3"));
  ASSERT_TRUE(c.exec("DELETE FROM role WHERE id = 1"));
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM coverage_group_role"), 1);

  ASSERT_TRUE(c.exec("DELETE FROM shift_pattern WHERE id = 1"));
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM need_default WHERE pattern_id = 1"), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM need_override"), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM shift_assignment WHERE pattern_id IS NULL"), 1);

  ASSERT_TRUE(c.exec("DELETE FROM staff WHERE id = 1"));
  for (const char* t : {"staff_role", "day_wish", "shift_assignment", "actual_work"}) {
    EXPECT_EQ(count(c, std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
  }
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM shift_backup_row"), 1);
  ASSERT_TRUE(c.exec("DELETE FROM shift_backup"));
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM shift_backup_row"), 0);
}

}  // namespace
}  // namespace harvo::db
