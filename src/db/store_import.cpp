#include "db/store_import.hpp"

#include <sqlite3.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "db/conditions.hpp"
#include "db/log_files.hpp"
#include "db/migrations.hpp"
#include "db/staff.hpp"
#include "db/store_values.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVersionTable = "schema_version";
constexpr std::string_view kStoreTable = "store";

Unimported not_ours() { return {}; }

// A failure of the database being filled: the disk (or memory) that holds it, or the file's rows
// and our rules.
Unimported refused_by_fill(const Error& error) {
  switch (error.db_code) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_NOMEM:
    case SQLITE_PERM: return Unimported{Unimported::Why::disk, 0, error};
    default: return not_ours();
  }
}

// Names come from our own migrations; quoted all the same, as any identifier in built SQL is.
std::string identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

struct SchemaRow {
  std::string type;
  std::string name;
  std::string table;
  std::int64_t root_page = 0;
  bool has_sql = false;
};

// The file's schema as a plain table. Nothing of what its rows define runs to read it.
Result<std::vector<SchemaRow>> schema_rows(Connection& file) {
  return file.query_list("SELECT type, name, tbl_name, rootpage, sql IS NOT NULL FROM main.sqlite_schema",
                         [](const Statement& s) {
                           return SchemaRow{s.text(0), s.text(1), s.text(2), s.int64(3), s.get<bool>(4)};
                         });
}

const SchemaRow* find(const std::vector<SchemaRow>& rows, std::string_view name) {
  for (const SchemaRow& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// A table with rows of its own: no view, no virtual table (whose rows a module makes).
bool is_plain_table(const SchemaRow* row) { return row && row->type == "table" && row->root_page > 0; }

// SQLite's own tables, which it keeps itself and which are never taken from the file.
bool is_sqlite_table(const SchemaRow& row) {
  return row.type == "table" && (row.name == "sqlite_sequence" || row.name.starts_with("sqlite_stat"));
}

// The columns a table of the file has, each with whether it is hidden or made by an expression.
Result<std::vector<std::pair<std::string, bool>>> columns_of(Connection& file, const std::string& table) {
  return file.query_list("SELECT name, hidden <> 0 FROM pragma_table_xinfo(?1, 'main')",
                         [](const Statement& s) { return std::pair{s.text(0), s.get<bool>(1)}; }, table);
}

// Exactly these columns, each one stored.
bool has_exactly(Connection& file, const std::string& table, const std::set<std::string>& wanted) {
  auto columns = columns_of(file, table);
  if (!columns) return false;
  std::set<std::string> stored;
  for (auto& [name, made] : *columns) {
    if (made) return false;
    stored.insert(std::move(name));
  }
  return stored == wanted;
}

// Every object of the file is a table or an index of ours at its version, or SQLite's own; every
// table of ours is there with exactly our columns.
bool is_shaped_as(Connection& file, const std::vector<SchemaRow>& rows, const StoreShape& shape) {
  for (const SchemaRow& row : rows) {
    if (is_sqlite_table(row)) continue;
    const bool ours_table = row.type == "table" && row.root_page > 0 && shape.tables.contains(row.name);
    const bool keys_index = !row.has_sql && row.name.starts_with("sqlite_autoindex_");
    const bool ours_index = row.type == "index" && shape.tables.contains(row.table) &&
                            (shape.indexes.contains(row.name) || keys_index);
    if (!ours_table && !ours_index) return false;
  }
  for (const auto& [table, columns] : shape.tables) {
    if (!is_plain_table(find(rows, table)) || !has_exactly(file, table, columns)) return false;
  }
  return true;
}

// The version the file claims, read only once its table is known to be a plain one of one column.
Imported<std::int64_t> claimed_version(Connection& file, const std::vector<SchemaRow>& rows) {
  if (!is_plain_table(find(rows, kVersionTable)) || !is_plain_table(find(rows, kStoreTable))) {
    return std::unexpected(not_ours());
  }
  if (!has_exactly(file, std::string(kVersionTable), {"version"})) return std::unexpected(not_ours());
  auto version = file.query_value<std::optional<std::int64_t>>("SELECT MAX(version) FROM main.schema_version NOT INDEXED");
  if (!version || !*version || **version < 1) return std::unexpected(not_ours());
  if (!file.query_value<std::int64_t>("SELECT COUNT(*) FROM main.store NOT INDEXED")) return std::unexpected(not_ours());
  return **version;
}

// Damage SQLite can see without reading the file's own constraints: pages that belong to two
// tables, rows out of order, a table's pages pointing elsewhere. Its checks of the file's CHECK
// clauses would run the file's expressions, and our rules judge the rows anyway.
bool is_sound(Connection& file) {
  if (!file.exec("PRAGMA ignore_check_constraints = ON")) return false;
  auto result = file.query_value<std::string>("PRAGMA main.quick_check(1)");
  return result && *result == "ok";
}

bool within_size_limit(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const std::uintmax_t file = fs::file_size(path, ec);
  if (ec) return false;
  std::uintmax_t log_size = 0;
  if (const fs::path log = wal_path(path); fs::is_regular_file(log, ec)) {
    log_size = fs::file_size(log, ec);
    if (ec) return false;
  }
  return file + log_size <= kMostStoreFileBytes;
}

struct Finalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using RawStatement = std::unique_ptr<sqlite3_stmt, Finalize>;

RawStatement prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  return RawStatement(stmt);
}

// Every row of one table, value for value as the file stores it, into the same columns of ours;
// our column types, keys and checks judge each row as it goes in.
Imported<void> copy_rows(Connection& file, Connection& into, const std::string& table,
                         const std::set<std::string>& columns) {
  std::string names;
  std::string places;
  int count = 0;
  for (const std::string& column : columns) {
    if (count > 0) {
      names += ", ";
      places += ", ";
    }
    names += identifier(column);
    places += "?" + std::to_string(++count);
  }
  RawStatement read = prepare(file.handle(), "SELECT " + names + " FROM main." + identifier(table) + " NOT INDEXED");
  if (!read) return std::unexpected(not_ours());
  RawStatement write = prepare(into.handle(), "INSERT INTO main." + identifier(table) + " (" + names + ") VALUES (" + places + ")");
  if (!write) return std::unexpected(refused_by_fill(into.last_error()));
  for (;;) {
    const int rc = sqlite3_step(read.get());
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return std::unexpected(not_ours());
    for (int i = 0; i < count; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
    if (sqlite3_step(write.get()) != SQLITE_DONE) return std::unexpected(refused_by_fill(into.last_error()));
    sqlite3_reset(write.get());
  }
}

Imported<void> fill(Connection& into, std::string_view sql) {
  if (auto r = into.exec(sql); !r) return std::unexpected(refused_by_fill(r.error()));
  return {};
}

}  // namespace

Imported<OutsideStore> OutsideStore::open(const fs::path& path, const Deadline& deadline) {
  if (!within_size_limit(path)) return std::unexpected(not_ours());
  auto file = Connection::open(path, OpenMode::read_only);
  if (!file) return std::unexpected(not_ours());
  bound_by(*file, deadline);
  // One read from here to the end: every table is taken from the same state of the file.
  if (!file->exec("PRAGMA temp_store = MEMORY; BEGIN")) return std::unexpected(not_ours());
  auto rows = schema_rows(*file);
  if (!rows) return std::unexpected(not_ours());
  auto version = claimed_version(*file, *rows);
  if (!version) return std::unexpected(version.error());
  if (*version > kSchemaVersion) return std::unexpected(Unimported{Unimported::Why::too_new, *version, {}});
  const StoreShape* shape = store_shape(*version);
  if (!shape || !is_shaped_as(*file, *rows, *shape) || !is_sound(*file)) return std::unexpected(not_ours());
  return OutsideStore(std::move(*file), *version, *shape, deadline);
}

Imported<void> OutsideStore::copy_into(Connection& into) {
  bound_by(into, *deadline_);
  // The rows go in in the file's order, not in the order of our keys and indexes; with the
  // engine's small default cache a large store would be written out and read back page by page.
  if (auto r = fill(into, "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536; PRAGMA foreign_keys = OFF"); !r) {
    return r;
  }
  if (auto r = run_migrations(into, static_cast<int>(version_)); !r) return std::unexpected(refused_by_fill(r.error()));
  if (auto r = fill(into, "BEGIN; DELETE FROM main.sqlite_sequence"); !r) return r;
  for (const auto& [table, columns] : shape_->tables) {
    if (table == kVersionTable) continue;
    // The rows our migrations seed give way to the file's.
    if (auto r = fill(into, "DELETE FROM main." + identifier(table)); !r) return r;
    if (auto r = copy_rows(conn_, into, table, columns); !r) return r;
  }
  auto broken = into.query_optional<std::string>("PRAGMA main.foreign_key_check");
  if (!broken) return std::unexpected(refused_by_fill(broken.error()));
  if (*broken) return std::unexpected(not_ours());
  if (auto r = fill(into, "COMMIT; PRAGMA foreign_keys = ON"); !r) return r;
  if (auto r = run_migrations(into); !r) return std::unexpected(refused_by_fill(r.error()));
  if (!read_store(into) || !read_roles(into) || !read_staff(into, true)) return std::unexpected(not_ours());
  if (auto kept = keeps_save_rules(into); !kept || !*kept) return std::unexpected(not_ours());
  return {};
}

}  // namespace harvo::db
