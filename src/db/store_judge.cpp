#include "db/store_judge.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/migrations.hpp"
#include "db/schema_budget.hpp"

namespace harvo::db {

namespace {

constexpr std::string_view kStoreTable = "store";

struct SchemaRow {
  std::string type;
  std::string name;
  std::string table;
  std::int64_t root_page = 0;
  std::optional<std::string> sql;
};

// The schema's rows as they are stored; should another program have changed the schema since it
// was loaded, SQLite loads it anew here, under the same budget.
Imported<std::vector<SchemaRow>> schema_rows(Connection& file, const Reading& reading) {
  auto rows = [&] {
    const SchemaBudget budget(file, reading.bounds);
    return file.query_list("SELECT type, name, tbl_name, rootpage, sql FROM src.sqlite_schema", [](const Statement& s) {
      return SchemaRow{s.text(0), s.text(1), s.text(2), s.int64(3), s.get<std::optional<std::string>>(4)};
    });
  }();
  if (!rows) return std::unexpected(refused_by_file(rows.error(), reading, file));
  return std::move(*rows);
}

// SQLite writes the statement of each table and index it makes with these words first; a row of
// any other kind (a view, a trigger, a virtual table, whatever its stated type) is none of ours.
// The keys' own indexes have no statement.
bool is_table_or_index(const SchemaRow& row) {
  if (row.root_page <= 0) return false;
  if (!row.sql) return row.type == "index" && row.name.starts_with("sqlite_autoindex_");
  if (row.type == "table") return row.sql->starts_with("CREATE TABLE ");
  if (row.type == "index") return row.sql->starts_with("CREATE INDEX ") || row.sql->starts_with("CREATE UNIQUE INDEX ");
  return false;
}

// SQLite's own tables, which it keeps itself and which are never taken as rows of ours.
bool is_sqlite_table(std::string_view name) {
  return name == "sqlite_schema" || name == "sqlite_sequence" || name.starts_with("sqlite_stat");
}

// Exactly these columns, each one stored, as SQLite parsed the table.
Imported<bool> has_exactly(Connection& file, const std::string& table, const std::set<std::string>& wanted,
                           const Reading& reading) {
  auto columns = file.query_list("SELECT name, hidden <> 0 FROM pragma_table_xinfo(?1, 'src')",
                                 [](const Statement& s) { return std::pair{s.text(0), s.get<bool>(1)}; }, table);
  if (!columns) return std::unexpected(refused_by_file(columns.error(), reading, file));
  std::set<std::string> stored;
  for (auto& [name, made] : *columns) {
    if (made) return false;
    stored.insert(std::move(name));
  }
  return stored == wanted;
}

// The tables as SQLite parsed them: all plain tables (no view, virtual or shadow table), exactly
// ours at the version and SQLite's own, each with exactly our columns; every index one of ours
// on a table of ours, or one that SQLite keeps for a key.
Imported<bool> is_shaped_as(Connection& file, const std::vector<SchemaRow>& rows, const StoreShape& shape,
                            const Reading& reading) {
  auto tables = file.query_list("SELECT name, type FROM pragma_table_list WHERE schema = 'src'",
                                [](const Statement& s) { return std::pair{s.text(0), s.text(1)}; });
  if (!tables) return std::unexpected(refused_by_file(tables.error(), reading, file));
  std::set<std::string> ours;
  for (auto& [name, type] : *tables) {
    if (type != "table") return false;
    if (is_sqlite_table(name)) continue;
    if (!shape.tables.contains(name)) return false;
    ours.insert(std::move(name));
  }
  if (ours.size() != shape.tables.size()) return false;
  for (const SchemaRow& row : rows) {
    if (row.type != "index") continue;
    const bool keys_index = !row.sql && row.name.starts_with("sqlite_autoindex_");
    if (!shape.tables.contains(row.table) || !(shape.indexes.contains(row.name) || keys_index)) return false;
  }
  for (const auto& [table, columns] : shape.tables) {
    auto exact = has_exactly(file, table, columns, reading);
    if (!exact || !*exact) return exact;
  }
  return true;
}

const SchemaRow* find(const std::vector<SchemaRow>& rows, std::string_view name) {
  for (const SchemaRow& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The version the file claims, read once its tables are known to be plain ones and the version's
// table to have its one column.
Imported<std::int64_t> claimed_version(Connection& file, const std::vector<SchemaRow>& rows, const Reading& reading) {
  const SchemaRow* versions = find(rows, kVersionTable);
  const SchemaRow* store = find(rows, kStoreTable);
  if (!versions || versions->type != "table" || !store || store->type != "table") return std::unexpected(not_ours());
  auto one_column = has_exactly(file, std::string(kVersionTable), {"version"}, reading);
  if (!one_column) return std::unexpected(one_column.error());
  if (!*one_column) return std::unexpected(not_ours());
  auto version = schema_version(file, "src");
  if (!version) return std::unexpected(refused_by_file(version.error(), reading, file));
  if (*version < 1) return std::unexpected(not_ours());
  return *version;
}

// Damage SQLite can see without reading the file's own constraints: pages that belong to two
// tables, rows out of order, a table's pages pointing elsewhere. Its checks of the file's CHECK
// clauses would run the file's expressions, and our rules judge the rows anyway. A page it cannot
// read it names in the same words as a damaged one.
Imported<void> check_sound(Connection& file, const Reading& reading) {
  if (auto r = file.exec("PRAGMA ignore_check_constraints = ON"); !r) {
    return std::unexpected(refused_by_file(r.error(), reading, file));
  }
  auto result = file.query_value<std::string>("PRAGMA src.quick_check(1)");
  if (!result) return std::unexpected(refused_by_file(result.error(), reading, file));
  if (*result != "ok") return std::unexpected(damaged_or_unread(reading, file));
  return {};
}

}  // namespace

Imported<Judged> judge(Connection& file, const Reading& reading) {
  auto rows = schema_rows(file, reading);
  if (!rows) return std::unexpected(rows.error());
  for (const SchemaRow& row : *rows) {
    if (!is_table_or_index(row)) return std::unexpected(not_ours());
  }
  auto version = claimed_version(file, *rows, reading);
  if (!version) return std::unexpected(version.error());
  if (*version > kSchemaVersion) return std::unexpected(Unimported{Unimported::Why::too_new, *version, {}});
  const StoreShape* shape = store_shape(*version);
  if (!shape) return std::unexpected(not_ours());
  auto shaped = is_shaped_as(file, *rows, *shape, reading);
  if (!shaped) return std::unexpected(shaped.error());
  if (!*shaped) return std::unexpected(not_ours());
  if (auto r = check_sound(file, reading); !r) return std::unexpected(r.error());
  auto stored = file.query_value<std::int64_t>("SELECT COUNT(*) FROM src.store NOT INDEXED");
  if (!stored) return std::unexpected(refused_by_file(stored.error(), reading, file));
  if (*stored == 0) return std::unexpected(not_ours());
  auto state = file.query_value<std::int64_t>("PRAGMA src.data_version");
  if (!state) return std::unexpected(refused_by_file(state.error(), reading, file));
  return Judged{*version, shape, *state};
}

}  // namespace harvo::db
