#include "company/storage/snapshot.hpp"

#include <cmath>
#include <utility>

#include "db/conditions.hpp"
#include "db/migrated_memory.hpp"
#include "error_text.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

// The name is put into SQL text as an identifier; every caller shown passes a name from
// kSnapshotTables.
std::string quoted(std::string_view table) {
  std::string out = "\"";
  out += table;
  out += '"';
  return out;
}

// A cell bound as the SQLite value it was exported from.
db::Result<bool> bind_cell(db::Statement& st, int index, const json::Value& cell) {
  db::Result<void> r;
  if (cell.is_null()) {
    r = st.bind(index, nullptr);
  } else if (auto i = cell.if_int64()) {
    r = st.bind(index, *i);
  } else if (auto u = cell.if_uint64()) {
    r = st.bind(index, static_cast<double>(*u));
  } else if (cell.is_real()) {
    r = st.bind(index, cell.as_real().value);
  } else if (cell.is_string()) {
    r = st.bind(index, cell.as_string());
  } else {
    // Any other kind of cell, such as an array or an object, yields false rather than an error,
    // which fill_tables reports as kSnapshotBadValue.
    return false;
  }
  if (!r) return std::unexpected(r.error());
  return true;
}

// A linear search by name; with two tables of one name the first is used, and an absent name gives
// null.
const Table* find_table(const Branch& branch, std::string_view name) {
  for (const Table& t : branch.tables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

Outcome<void> fill_tables(db::Connection& conn, const Branch& branch) {
  // Tables are filled in kSnapshotTables order, parents first; tables in the copy that the list
  // does not name are ignored.
  for (std::string_view name : kSnapshotTables) {
    const Table* table = find_table(branch, name);
    if (!table) return std::unexpected(std::string(kSnapshotTableMissing));
    auto columns = table_columns(conn, name);
    if (!columns) return std::unexpected(user_error_text(columns.error()));
    if (*columns != table->columns) return std::unexpected(std::string(kSnapshotColumnsDiffer));
    // Clears whatever the freshly migrated database already holds in this table, so it ends with
    // exactly the copy's rows.
    if (auto r = conn.exec("DELETE FROM " + quoted(name)); !r) return std::unexpected(user_error_text(r.error()));
    // For three columns this builds INSERT INTO "name" VALUES(?,?,?); one prepared statement
    // serves every row of the table.
    std::string sql = "INSERT INTO " + quoted(name) + " VALUES(";
    for (std::size_t i = 0; i < columns->size(); ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
    auto st = conn.prepare(sql);
    if (!st) return std::unexpected(user_error_text(st.error()));
    for (const json::Array& row : table->rows) {
      if (row.size() != columns->size()) return std::unexpected(std::string(kSnapshotRowLength));
      // Each row rebinds every parameter after the reset, so no value of the previous row is left
      // behind.
      st->reset();
      for (std::size_t i = 0; i < row.size(); ++i) {
        // SQLite parameters count from 1 while row cells count from 0.
        auto bound = bind_cell(*st, static_cast<int>(i) + 1, row[i]);
        if (!bound) return std::unexpected(user_error_text(bound.error()));
        if (!*bound) return std::unexpected(std::string(kSnapshotBadValue));
      }
      if (auto r = st->run(); !r) return std::unexpected(user_error_text(r.error()));
    }
  }
  return {};
}

}  // namespace

db::Result<std::vector<std::string>> table_columns(db::Connection& conn, std::string_view table) {
  // Column 1 of each table_info row is the column name, and its rows come in declared order, which
  // is also the order of SELECT *.
  return conn.query_list("PRAGMA table_info(" + quoted(table) + ")",
                         [](const db::Statement& st) { return st.text(1); });
}

db::Result<json::Value> sql_value_to_json(const db::Statement& st, int col) {
  switch (st.column_type(col)) {
    case db::Statement::ColumnType::null: return json::Value();
    case db::Statement::ColumnType::integer: return json::Value(st.int64(col));
    case db::Statement::ColumnType::real: {
      double d = st.real(col);
      // JSON has no infinity or NaN, so such a real becomes a null cell.
      if (!std::isfinite(d)) return json::Value();
      return json::Value(d);
    }
    case db::Statement::ColumnType::text: return json::Value(text::valid_utf8(st.text(col)));
    case db::Statement::ColumnType::blob: break;
  }
  return std::unexpected(Error::database("Invalid column type: BLOB values are not part of a store copy"));
}

// The id is the caller's, not read from the database; only the name comes from the store row at
// the end.
Outcome<Branch> export_store_snapshot(db::Connection& conn, std::int64_t store_id) {
  Branch branch;
  branch.id = store_id;
  for (std::string_view name : kSnapshotTables) {
    Table table;
    table.name = std::string(name);
    auto columns = table_columns(conn, name);
    if (!columns) return std::unexpected(user_error_text(columns.error()));
    table.columns = std::move(*columns);
    auto st = conn.prepare("SELECT * FROM " + quoted(name));
    if (!st) return std::unexpected(user_error_text(st.error()));
    // Steps until the statement reports no more rows; each row takes one cell per column that
    // table_columns listed.
    for (;;) {
      auto has = st->step();
      if (!has) return std::unexpected(user_error_text(has.error()));
      if (!*has) break;
      json::Array row;
      row.reserve(table.columns.size());
      for (std::size_t i = 0; i < table.columns.size(); ++i) {
        auto cell = sql_value_to_json(*st, static_cast<int>(i));
        if (!cell) return std::unexpected(user_error_text(cell.error()));
        row.push_back(std::move(*cell));
      }
      table.rows.push_back(std::move(row));
    }
    branch.tables.push_back(std::move(table));
  }
  auto store = db::read_store(conn);
  if (!store) return std::unexpected(user_error_text(store.error()));
  branch.name = store->name;
  return branch;
}

Outcome<db::Connection> load_store_snapshot(const Branch& branch) {
  auto conn = db::open_migrated_memory();
  if (!conn) return std::unexpected(user_error_text(conn.error()));
  // Rows go in table by table, so references are checked once at the end instead of per row.
  if (auto r = conn->exec("PRAGMA foreign_keys=OFF"); !r) return std::unexpected(user_error_text(r.error()));
  {
    auto tx = conn->transaction();
    if (!tx) return std::unexpected(user_error_text(tx.error()));
    if (auto filled = fill_tables(*conn, branch); !filled) return std::unexpected(filled.error());
    if (auto r = tx->commit(); !r) return std::unexpected(user_error_text(r.error()));
  }
  if (auto r = conn->exec("PRAGMA foreign_keys=ON"); !r) return std::unexpected(user_error_text(r.error()));
  // The check returns one row for each broken reference; any first row is enough to refuse the
  // whole copy.
  auto broken = conn->query_optional<std::string>("PRAGMA foreign_key_check");
  if (!broken) return std::unexpected(user_error_text(broken.error()));
  if (*broken) return std::unexpected(std::string(kSnapshotBrokenLink));
  return std::move(*conn);
}

}  // namespace harvo::company
