#include "db/replacement_store.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/migrated_memory.hpp"
#include "db/migrations.hpp"
#include "db/store_shape.hpp"

namespace harvo::db {
namespace {

// No migration or check of ours reads this number, and a store made by our migrations (a restored
// one too) has 0 there.
constexpr std::int64_t kReplacementMark = 0x48617276;

// Rows read of each table: more than a fresh store holds in any table, so that a table holding
// more differs within them, and a store full of data costs no more to judge than a fresh one.
constexpr int kRowsRead = 100;

// What the user enters lies in every table but the update check's own settings, which it writes
// on its own, and the schema's version, which is the migrations'.
bool holds_entries(std::string_view table) { return table != "app_setting" && table != kVersionTable; }

// The set-up's first step saves the shop's row (its name, open days and hours) and the step
// reached, which every move of the set-up writes: a user who set the damaged store aside is led
// there first, and a press there enters none of the shop's work, whose way back is still the
// newest copy.
bool first_step_column(std::string_view table, std::string_view column) {
  static constexpr std::string_view kColumns[] = {"name", "open_weekdays", "open_from", "open_to", "setup_step"};
  return table == "store" && std::ranges::find(kColumns, column) != std::ranges::end(kColumns);
}

// One statement that reads, table by table, how many rows it read (up to kRowsRead, in the order of
// their row ids) and their values as one text: every table of entries, and SQLite's id counters,
// which keep what was added and removed again.
std::optional<std::string> contents_query(int version) {
  const StoreShape* shape = store_shape(version);
  if (!shape) return std::nullopt;
  std::string sql;
  const auto read = [&](const std::string& table, const std::set<std::string>& columns) {
    std::string row;
    for (const std::string& column : columns) {
      if (first_step_column(table, column)) continue;
      row += (row.empty() ? "" : " || char(31) || ") + ("quote(" + identifier(column) + ")");
    }
    sql += (sql.empty() ? "" : " UNION ALL ");
    sql += "SELECT count(*), group_concat(r, char(30) ORDER BY k) FROM (SELECT rowid AS k, " + row + " AS r FROM main." +
           identifier(table) + " ORDER BY rowid LIMIT " + std::to_string(kRowsRead) + ")";
  };
  for (const auto& [table, columns] : shape->tables) {
    if (holds_entries(table)) read(table, columns);
  }
  read("sqlite_sequence", {"name", "seq"});
  return sql;
}

// What a store made by our migrations holds at `version`.
Result<Connection> fresh_store_at(int version) {
  if (version == kSchemaVersion) return open_migrated_memory();
  auto conn = Connection::open_memory();
  if (!conn) return conn;
  if (auto r = run_migrations(*conn, version); !r) return std::unexpected(r.error());
  return conn;
}

using Contents = std::vector<std::pair<std::int64_t, std::optional<std::string>>>;

Result<Contents> contents_of(Connection& conn, const std::string& sql) {
  return conn.query_list(sql, [](const Statement& s) {
    return std::pair(s.int64(0), s.get<std::optional<std::string>>(1));
  });
}

}  // namespace

Result<void> mark_as_replacement(Connection& fresh) {
  return fresh.exec("PRAGMA user_version = " + std::to_string(kReplacementMark));
}

bool is_untouched_replacement(Connection& store) {
  auto mark = store.query_value<std::int64_t>("PRAGMA user_version");
  if (!mark || *mark != kReplacementMark) return false;
  // Compared at its own version: a replacement made by an earlier release is still one before the
  // upgrade that would copy it.
  auto version = schema_version(store);
  if (!version || *version < 1 || *version > kSchemaVersion) return false;
  const int at = static_cast<int>(*version);
  const std::optional<std::string> sql = contents_query(at);
  auto fresh = fresh_store_at(at);
  if (!sql || !fresh) return false;
  auto held = contents_of(store, *sql);
  auto seeded = contents_of(*fresh, *sql);
  if (!held || !seeded) return false;
  // A fresh store that filled a table to the rows read could not be told from one with more.
  if (std::any_of(seeded->begin(), seeded->end(), [](const auto& table) { return table.first >= kRowsRead; })) {
    return false;
  }
  if (*held == *seeded) return true;
  // Something was entered: from now on the store is the shop's. A store that cannot be written
  // keeps its mark, and the next question finds the same.
  (void)store.exec("PRAGMA user_version = 0");
  return false;
}

}  // namespace harvo::db
