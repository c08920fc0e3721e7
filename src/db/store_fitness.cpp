#include "db/store_fitness.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/conditions.hpp"
#include "db/memory_copy.hpp"
#include "db/migrated_memory.hpp"
#include "db/migrations.hpp"
#include "db/staff.hpp"

namespace harvo::db {
namespace {

using TableColumn = std::pair<std::string, std::string>;

// The program's own tables with their columns, sorted; SQLite's bookkeeping tables left out.
Result<std::vector<TableColumn>> table_columns(Connection& conn) {
  auto rows = conn.query_list(
      "SELECT m.name, c.name FROM sqlite_schema AS m JOIN pragma_table_info(m.name) AS c "
      "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
      [](const Statement& s) { return TableColumn{s.text(0), s.text(1)}; });
  if (rows) std::sort(rows->begin(), rows->end());
  return rows;
}

// An object of the schema as its kind and name, and what decides how it behaves.
using ObjectShape = std::pair<std::string, std::string>;

// Every object of the schema but SQLite's own: the indexes it makes for a table's keys (they have
// no text) and its bookkeeping tables. A name alone does not make an object SQLite's: a file can
// carry a trigger named "sqlite_...". An index's shape is its table, uniqueness and columns as
// SQLite reads them (by name, not by place in the table), so one worded otherwise but alike is
// the same; its text counts only where that shape is not all of it (a partial index, an
// expression). A trigger or a view is its whole text. A table is its kind (plain or virtual) and
// storage; its columns are checked on their own.
constexpr std::string_view kObjectShapes = R"sql(
SELECT m.type || ' ' || m.name,
  CASE m.type
    WHEN 'table' THEN (
      SELECT json_array(t.type, t.wr, t.strict) FROM pragma_table_list(m.name) AS t WHERE t.schema = 'main')
    WHEN 'index' THEN (
      SELECT json_array(m.tbl_name, json_group_array(json_array(
          l."unique", l.partial, CASE WHEN x.cid < 0 THEN x.cid END, x.name, x."desc", x.coll, x.key,
          CASE WHEN l.partial OR x.cid = -2 THEN m.sql END) ORDER BY x.seqno))
      FROM pragma_index_list(m.tbl_name) AS l JOIN pragma_index_xinfo(m.name) AS x WHERE l.name = m.name)
    ELSE m.sql
  END
FROM sqlite_schema AS m
WHERE m.sql IS NOT NULL AND NOT (m.type = 'table' AND m.name IN ('sqlite_sequence', 'sqlite_stat1', 'sqlite_stat4'))
)sql";

Result<std::vector<ObjectShape>> object_shapes(Connection& conn) {
  auto rows = conn.query_list(kObjectShapes, [](const Statement& s) { return ObjectShape{s.text(0), s.text(1)}; });
  if (rows) std::sort(rows->begin(), rows->end());
  return rows;
}

// Every table and column of a fresh store, and no object that a fresh store lacks or has in
// another shape: a trigger or a view runs the file's own SQL as the store is used (a trigger can
// delete each person as they are saved), and an index made unique refuses saves.
bool has_the_schema_of_a_fresh_store(Connection& conn) {
  auto fresh = open_migrated_memory();
  if (!fresh) return false;
  auto needed = table_columns(*fresh);
  auto present = table_columns(conn);
  if (!needed || !present || !std::includes(present->begin(), present->end(), needed->begin(), needed->end())) {
    return false;
  }
  auto ours = object_shapes(*fresh);
  auto held = object_shapes(conn);
  return ours && held && std::includes(ours->begin(), ours->end(), held->begin(), held->end());
}

}  // namespace

bool serves_as_store(Connection& file) {
  auto copy = copy_into_memory(file);
  if (!copy || !copy->exec("PRAGMA foreign_keys = ON") || !run_migrations(*copy)) return false;
  return has_the_schema_of_a_fresh_store(*copy) && read_store(*copy) && read_roles(*copy) &&
         read_staff(*copy, true);
}

}  // namespace harvo::db
