/*
 * Builds, once per process and under a lock, the tables and indexes a store of ours has at each
 * schema version, by migrating a fresh in-memory database to each version in turn and reading its
 * schema back. The shapes are kept for the rest of the process and handed out by pointer.
 */
#include "db/store_shape.hpp"

#include <array>
#include <mutex>
#include <optional>
#include <utility>

#include "db/connection.hpp"
#include "db/migrations.hpp"

namespace harvo::db {
namespace {

using Shapes = std::array<StoreShape, kSchemaVersion>;

Result<StoreShape> shape_of(Connection& conn) {
  StoreShape shape;
  // The underscore is escaped because LIKE treats it as a wildcard; with sql IS NOT NULL, SQLite's
  // own tables and its key indexes stay out.
  auto objects = conn.query_list(
      "SELECT type, name FROM main.sqlite_schema WHERE type IN ('table', 'index') AND sql IS NOT NULL "
      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
      [](const Statement& s) { return std::pair{s.text(0), s.text(1)}; });
  if (!objects) return std::unexpected(objects.error());
  for (auto& [type, name] : *objects) {
    if (type == "index") {
      shape.indexes.insert(std::move(name));
      continue;
    }
    auto columns = conn.query_list("SELECT name FROM pragma_table_xinfo(?1, 'main')",
                                   [](const Statement& s) { return s.text(0); }, name);
    if (!columns) return std::unexpected(columns.error());
    shape.tables[std::move(name)] = std::set<std::string>(columns->begin(), columns->end());
  }
  return shape;
}

Result<Shapes> make_shapes() {
  auto conn = Connection::open_memory();
  if (!conn) return std::unexpected(conn.error());
  Shapes shapes;
  // One connection is kept across versions; slot v-1 holds the shape read after migrating it to v.
  for (int v = 1; v <= kSchemaVersion; ++v) {
    if (auto r = run_migrations(*conn, v); !r) return std::unexpected(r.error());
    auto shape = shape_of(*conn);
    if (!shape) return std::unexpected(shape.error());
    shapes[static_cast<std::size_t>(v - 1)] = std::move(*shape);
  }
  return shapes;
}

std::mutex shapes_mutex;
std::optional<Shapes> shapes;  // guarded by shapes_mutex; set once, never changed

}  // namespace

const StoreShape* store_shape(std::int64_t version) {
  if (version < 1 || version > kSchemaVersion) return nullptr;
  std::lock_guard lock(shapes_mutex);
  if (!shapes) {
    // A failure is not remembered: it can only be memory running out, which may pass.
    auto made = make_shapes();
    if (!made) return nullptr;
    shapes.emplace(std::move(*made));
  }
  // The pointer stays valid because shapes is never reset once set.
  return &(*shapes)[static_cast<std::size_t>(version - 1)];
}

std::string identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // Doubling each quote turns a"b into "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace harvo::db
