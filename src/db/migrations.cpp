/*
 * Defines the schema as fourteen SQL scripts, one per version, and brings a database up to a
 * chosen version by running the ones it lacks in number order. run_migrations makes sure the
 * schema_version table exists, reads the highest recorded number through schema_version and
 * recorded_schema_version, and hands each missing step to apply_migration, which runs the script
 * and records its number in one transaction. Later scripts lean on rows earlier ones made: version
 * 2's need rows and version 4's group rows name roles and patterns by ids versions 1 and 2
 * inserted, and version 6 copies the store's night columns before dropping them.
 */
#include "db/migrations.hpp"

#include <algorithm>
#include <array>

namespace harvo::db {
namespace {

// Version 1: the shop, its roles and its staff.
constexpr std::string_view kV1 = R"sql(
CREATE TABLE store (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  open_weekdays INTEGER NOT NULL DEFAULT 127,
  open_from INTEGER,
  open_to INTEGER
);
INSERT INTO store (id, name) VALUES (1, '');
CREATE TABLE role (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0
);
INSERT INTO role (name, sort_order) VALUES ('店長', 1), ('責任者', 2), ('ホール', 3), ('キッチン', 4);
CREATE TABLE staff (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  name TEXT NOT NULL,
  employment TEXT NOT NULL DEFAULT 'part_time',
  status TEXT NOT NULL DEFAULT 'active',
  started_on TEXT,
  birthday TEXT,
  available_weekdays INTEGER NOT NULL DEFAULT 127,
  available_from INTEGER,
  available_to INTEGER,
  fixed_weekdays INTEGER NOT NULL DEFAULT 0,
  desired_days INTEGER,
  desired_hours INTEGER,
  max_consecutive INTEGER,
  hourly_wage INTEGER,
  monthly_wage INTEGER,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_sample INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE staff_role (
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  role_id INTEGER NOT NULL REFERENCES role(id),
  PRIMARY KEY (staff_id, role_id)
);
CREATE INDEX idx_staff_status ON staff(status, sort_order);
)sql";

// Version 2: shift patterns, head-count needs, the calendar and day wishes.
constexpr std::string_view kV2 = R"sql(
UPDATE store SET open_from = 660, open_to = 1380 WHERE open_from IS NULL;
CREATE TABLE shift_pattern (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  name TEXT NOT NULL,
  start_min INTEGER NOT NULL,
  end_min INTEGER NOT NULL,
  break_min INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0
);
INSERT INTO shift_pattern (name, start_min, end_min, break_min, sort_order) VALUES
  ('早番', 540, 1020, 45, 1),
  ('遅番', 840, 1320, 45, 2),
  ('通し', 540, 1080, 60, 3);
CREATE TABLE need_default (
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  day_kind TEXT NOT NULL,
  role_id INTEGER NOT NULL REFERENCES role(id),
  pattern_id INTEGER NOT NULL REFERENCES shift_pattern(id) ON DELETE CASCADE,
  count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (store_id, day_kind, role_id, pattern_id)
);
CREATE TABLE need_override (
  date TEXT NOT NULL,
  role_id INTEGER NOT NULL REFERENCES role(id),
  pattern_id INTEGER NOT NULL REFERENCES shift_pattern(id) ON DELETE CASCADE,
  count INTEGER NOT NULL,
  PRIMARY KEY (date, role_id, pattern_id)
);
CREATE TABLE calendar_day (
  date TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT ''
);
CREATE TABLE day_wish (
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  kind TEXT NOT NULL,
  from_min INTEGER,
  to_min INTEGER,
  PRIMARY KEY (staff_id, date)
);
CREATE INDEX idx_day_wish_date ON day_wish(date);
INSERT INTO need_default (store_id, day_kind, role_id, pattern_id, count) VALUES
  (1, 'normal', 3, 1, 1), (1, 'normal', 3, 2, 1), (1, 'normal', 4, 1, 1), (1, 'normal', 4, 2, 1),
  (1, 'busy', 3, 1, 2), (1, 'busy', 3, 2, 2), (1, 'busy', 3, 3, 1), (1, 'busy', 4, 1, 1), (1, 'busy', 4, 2, 1),
  (1, 'quiet', 3, 1, 1), (1, 'quiet', 3, 2, 1), (1, 'quiet', 4, 2, 1);
)sql";

// Version 3: the saved schedule and its restorable copies.
constexpr std::string_view kV3 = R"sql(
CREATE TABLE shift_assignment (
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  kind TEXT NOT NULL,
  pattern_id INTEGER REFERENCES shift_pattern(id) ON DELETE SET NULL,
  from_min INTEGER,
  to_min INTEGER,
  PRIMARY KEY (staff_id, date)
);
CREATE INDEX idx_shift_assignment_date ON shift_assignment(date);
CREATE TABLE shift_backup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  year INTEGER NOT NULL,
  month INTEGER NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  note TEXT NOT NULL DEFAULT ''
);
-- No foreign keys on staff_id and pattern_id: a copy keeps rows of people and patterns deleted since.
CREATE TABLE shift_backup_row (
  backup_id INTEGER NOT NULL REFERENCES shift_backup(id) ON DELETE CASCADE,
  staff_id INTEGER NOT NULL,
  date TEXT NOT NULL,
  kind TEXT NOT NULL,
  pattern_id INTEGER,
  from_min INTEGER,
  to_min INTEGER,
  PRIMARY KEY (backup_id, staff_id, date)
);
)sql";

// Version 4: coverage groups, with one example group that requires nobody yet.
constexpr std::string_view kV4 = R"sql(
CREATE TABLE coverage_group (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE coverage_group_role (
  group_id INTEGER NOT NULL REFERENCES coverage_group(id) ON DELETE CASCADE,
  role_id INTEGER NOT NULL REFERENCES role(id) ON DELETE CASCADE,
  PRIMARY KEY (group_id, role_id)
);
CREATE TABLE coverage_need (
  group_id INTEGER NOT NULL REFERENCES coverage_group(id) ON DELETE CASCADE,
  day_kind TEXT NOT NULL,
  count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (group_id, day_kind)
);
INSERT INTO coverage_group (name, sort_order) VALUES ('店長・責任者', 1);
INSERT INTO coverage_group_role (group_id, role_id) VALUES (1, 1), (1, 2);
INSERT INTO coverage_need (group_id, day_kind, count) VALUES (1, 'normal', 0), (1, 'busy', 0), (1, 'quiet', 0);
)sql";

// Version 5: actual work, labour cost and the cost PIN.
constexpr std::string_view kV5 = R"sql(
CREATE TABLE actual_work (
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  worked INTEGER NOT NULL DEFAULT 1,
  start_min INTEGER,
  end_min INTEGER,
  break_min INTEGER,
  note TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (staff_id, date)
);
CREATE INDEX idx_actual_work_date ON actual_work(date);
ALTER TABLE staff ADD COLUMN commute_fee INTEGER;
ALTER TABLE staff ADD COLUMN allowance INTEGER;
ALTER TABLE store ADD COLUMN night_from_min INTEGER NOT NULL DEFAULT 1320;
ALTER TABLE store ADD COLUMN night_to_min INTEGER NOT NULL DEFAULT 1740;
ALTER TABLE store ADD COLUMN cost_locked INTEGER NOT NULL DEFAULT 0;
ALTER TABLE store ADD COLUMN pin_salt TEXT;
ALTER TABLE store ADD COLUMN pin_hash TEXT;
CREATE TABLE wage_rate (
  kind TEXT PRIMARY KEY,
  rate REAL
);
INSERT INTO wage_rate (kind, rate) VALUES ('night', NULL), ('overtime', NULL), ('holiday', NULL);
ALTER TABLE shift_assignment ADD COLUMN over_must_rest INTEGER NOT NULL DEFAULT 0;
)sql";

// Version 6: the labour-law settings in one place; the night window moves here from the store.
constexpr std::string_view kV6 = R"sql(
CREATE TABLE legal_setting (
  key TEXT PRIMARY KEY,
  value TEXT,
  note TEXT NOT NULL DEFAULT ''
);
INSERT INTO legal_setting (key, value, note) VALUES
  ('daily_limit_min', '480', '1日の基準（分）。特例事業場でも1日は8時間のまま'),
  ('weekly_limit_min', '2400', '1週間の基準（分）。40時間=2400 / 44時間=2640'),
  ('special_workplace', '0', '特例措置対象事業場かどうか（1週44時間）'),
  ('week_start', '0', '週の起算日 0=日 .. 6=土'),
  ('break_th1_min', '360', 'この時間を超えたら休憩が要る（分）'),
  ('break_need1_min', '45', 'そのとき必要な休憩（分）'),
  ('break_th2_min', '480', 'この時間を超えたら休憩が要る（分）'),
  ('break_need2_min', '60', 'そのとき必要な休憩（分）'),
  ('holiday_per_week', '1', '1週間に必要な休日の日数'),
  ('legal_holiday_weekday', NULL, '法定休日の曜日 0=日 .. 6=土。決めていないときは NULL'),
  ('night_from_min', '1320', '深夜のはじまり（分）22:00'),
  ('night_to_min', '1740', '深夜のおわり（分）翌5:00'),
  ('has_36', '0', '36協定を結んでいるか'),
  ('ot_month_limit_min', '2700', '月の時間外の上限（分）45時間'),
  ('ot_year_limit_min', '21600', '年の時間外の上限（分）360時間'),
  ('ot_month_over_count', '6', '月の上限を超えられる回数（年）'),
  ('ot_year_start_month', '4', '年の集計をはじめる月（36協定の起算月）'),
  ('special_clause', '0', '特別条項を使う設定か'),
  ('ot_year_special_min', '43200', '特別条項の年の上限（分）720時間'),
  ('total_month_limit_min', '6000', '単月の上限（分）100時間。これ「未満」であること'),
  ('total_avg_limit_min', '4800', '複数月平均の上限（分）80時間'),
  ('total_avg_months', '6', '平均を見る月数の最大（2〜6か月）'),
  ('ot_over_threshold_min', '3600', '割増が変わる境目（分）60時間'),
  ('rate_overtime', '1.25', '時間外の割増率'),
  ('rate_overtime_over', '1.5', '月60時間を超えた分の時間外の割増率'),
  ('rate_night', '0.25', '深夜の加算率'),
  ('rate_holiday', '1.35', '法定休日の割増率'),
  ('minor_age', '18', 'この年齢に満たない人を年少者として扱う'),
  ('flex_work', '0', '変形労働時間制を使っているか。1のとき1日・1週の単純判定をしない');
UPDATE legal_setting SET value = (SELECT CAST(night_from_min AS TEXT) FROM store WHERE id=1) WHERE key = 'night_from_min';
UPDATE legal_setting SET value = (SELECT CAST(night_to_min AS TEXT) FROM store WHERE id=1) WHERE key = 'night_to_min';
DROP TABLE wage_rate;
ALTER TABLE store DROP COLUMN night_from_min;
ALTER TABLE store DROP COLUMN night_to_min;
)sql";

// Version 7 changed nothing; only its number is recorded.
constexpr std::string_view kV7 = "";

// Version 8: restoring a copy keeps the days the manager knowingly put to work.
constexpr std::string_view kV8 = R"sql(
ALTER TABLE shift_backup_row ADD COLUMN over_must_rest INTEGER NOT NULL DEFAULT 0;
)sql";

// Version 9: first-run setup progress; a store already in use counts as set up.
constexpr std::string_view kV9 = R"sql(
ALTER TABLE store ADD COLUMN setup_step INTEGER NOT NULL DEFAULT 0;
UPDATE store SET setup_step = 9 WHERE (SELECT COUNT(*) FROM staff) > 0 OR COALESCE(name, '') <> '';
)sql";

// Version 10: a row's own break, so a pattern row turned into a custom row keeps it.
constexpr std::string_view kV10 = R"sql(
ALTER TABLE shift_assignment ADD COLUMN break_min INTEGER;
ALTER TABLE shift_backup_row ADD COLUMN break_min INTEGER;
)sql";

// Version 11: roles can be retired while references to them stay.
constexpr std::string_view kV11 = R"sql(
ALTER TABLE role ADD COLUMN active INTEGER NOT NULL DEFAULT 1;
)sql";

// Version 12: small application settings.
constexpr std::string_view kV12 = R"sql(
CREATE TABLE app_setting (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
INSERT INTO app_setting (key, value) VALUES ('update_check', 'on');
)sql";

// Version 13: per-weekday hours of staff and the scheduling rules document.
constexpr std::string_view kV13 = R"sql(
ALTER TABLE staff ADD COLUMN weekly_hours TEXT;
CREATE TABLE scheduling_rules (
  id INTEGER PRIMARY KEY CHECK(id = 1),
  body TEXT NOT NULL
);
)sql";

// Version 14: the company document and its history.
constexpr std::string_view kV14 = R"sql(
CREATE TABLE company_state (
  id INTEGER PRIMARY KEY CHECK(id=1),
  revision INTEGER NOT NULL,
  body TEXT NOT NULL
);
CREATE TABLE company_history (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  label TEXT NOT NULL,
  body TEXT NOT NULL,
  made_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
)sql";

// The array is sized by kSchemaVersion, so the list and the version number move together: one
// script too many will not compile, and one too few leaves a trailing empty script. Element v - 1
// holds version v. A database already past a version never runs its script again, so changing an
// old script reaches only databases made afterwards.
constexpr std::array<std::string_view, kSchemaVersion> kScripts = {kV1, kV2, kV3,  kV4,  kV5,  kV6,  kV7,
                                                                   kV8, kV9, kV10, kV11, kV12, kV13, kV14};

}  // namespace

// The span views the static array itself, so it stays valid for the whole run and nothing is
// copied.
std::span<const std::string_view> migration_scripts() { return kScripts; }

// schema is pasted into the statement unquoted, so it must be a bare schema name such as main or
// an attached database's name. NOT INDEXED makes SQLite read the table's rows. MAX over no rows
// gives NULL, which comes back as no value. A schema_version table that does not exist is an error
// rather than an empty result.
Result<std::optional<std::int64_t>> recorded_schema_version(Connection& conn, std::string_view schema) {
  return conn.query_value<std::optional<std::int64_t>>("SELECT MAX(version) FROM " + std::string(schema) +
                                                       ".schema_version NOT INDEXED");
}

// Folds the no-rows case into 0, so a table just made reads as version 0 and every script is due.
// An error reading the table, such as the table not existing, is passed on unchanged.
Result<std::int64_t> schema_version(Connection& conn, std::string_view schema) {
  auto version = recorded_schema_version(conn, schema);
  if (!version) return std::unexpected(version.error());
  return version->value_or(0);
}

// The transaction opens before the script runs so that its statements and the version row stand or
// fall together; every early return below leaves before tx->commit() is reached.
Result<void> apply_migration(Connection& conn, int version, std::string_view script) {
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  // If any statement of the script fails, the step returns before its number is written, so the
  // database keeps reading as the previous version.
  if (auto r = conn.exec(script); !r) return r;
  // The number goes in only after the script succeeded; ?1 takes version, so a database at 5 that
  // runs this for 6 then reads MAX(version) = 6.
  if (auto r = conn.execute("INSERT INTO schema_version (version) VALUES (?1)", version); !r) {
    return std::unexpected(r.error());
  }
  // The step counts as done only if this commit succeeds; its result is what run_migrations sees.
  return tx->commit();
}

// Each step commits on its own, so a failure partway leaves the database at the last good version,
// and a later call resumes from there without repeating any step.
Result<void> run_migrations(Connection& conn, int version) {
  // The table must exist before schema_version reads it; on a new database this makes it empty,
  // which then reads as version 0. IF NOT EXISTS leaves an existing table and its rows alone.
  if (auto r = conn.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"); !r) return r;
  auto current = schema_version(conn);
  if (!current) return std::unexpected(current.error());
  // Clamped before narrowing, so no newer version can wrap round into an older one.
  const int from = static_cast<int>(std::clamp<std::int64_t>(*current, 0, kSchemaVersion));
  // Clamping the target keeps every index into kScripts in range: asking for 20 runs only up to
  // 14, and a negative target runs nothing.
  const int to = std::clamp(version, 0, kSchemaVersion);
  // Runs from the version after the recorded one up to the target. A database at 3 asked for 5
  // runs versions 4 and 5; one at 9 asked for 5, or one recorded above 14 and so clamped to 14,
  // runs nothing, since from is not below to.
  for (int v = from + 1; v <= to; ++v) {
    // Version v's script sits at index v - 1, and the first failing step's error is returned at
    // once without trying later ones.
    if (auto r = apply_migration(conn, v, kScripts[static_cast<std::size_t>(v - 1)]); !r) return r;
  }
  return {};
}

}  // namespace harvo::db
