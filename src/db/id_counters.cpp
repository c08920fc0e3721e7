/*
 * Reads the AUTOINCREMENT counters of the file attached as "src" on the file's connection, then
 * writes them into the new store's sqlite_sequence once its rows are in. Only tables the store
 * itself declares AUTOINCREMENT take a counter.
 */
#include "db/id_counters.hpp"

#include "db/store_shape.hpp"

namespace harvo::db {

namespace {

// A counter far beyond the largest id was not reached by ids given out: it is a fault, or made to
// stop every save (at its maximum SQLite gives no id at all).
constexpr std::int64_t kFarBeyond = std::int64_t{1} << 32;

}  // namespace

Imported<Counters> read_counters(Connection& file, const Reading& reading) {
  auto kept = file.query_optional<std::int64_t>("SELECT 1 FROM src.sqlite_schema WHERE name = 'sqlite_sequence'");
  if (!kept) return std::unexpected(refused_by_file(kept.error(), reading, file));
  // A file with no AUTOINCREMENT table has no sqlite_sequence, so there is nothing to carry.
  if (!*kept) return Counters();
  auto counters = file.query_list(
      "SELECT name, seq FROM src.sqlite_sequence NOT INDEXED WHERE typeof(seq) = 'integer' AND seq > 0",
      [](const Statement& s) { return std::pair{s.text(0), s.int64(1)}; });
  if (!counters) return std::unexpected(refused_by_file(counters.error(), reading, file));
  return std::move(*counters);
}

Imported<void> carry_counters(const Counters& counters, Connection& into, const Deadline& deadline) {
  for (const auto& [table, counter] : counters) {
    auto counted = into.query_optional<std::int64_t>(
        "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?1 AND sql LIKE '%AUTOINCREMENT%'", table);
    if (!counted) return std::unexpected(refused_by_fill(counted.error(), deadline));
    if (!*counted) continue;
    // The largest id already copied is the floor for the counter (0 for an empty table).
    auto largest = into.query_value<std::int64_t>("SELECT COALESCE(MAX(rowid), 0) FROM main." + identifier(table));
    if (!largest) return std::unexpected(refused_by_fill(largest.error(), deadline));
    // With a largest id of 700, a counter of 900 is kept, while a counter of 500, or one beyond
    // 700 + 2^32, falls back to 700.
    const bool sane = counter >= *largest && counter - *largest <= kFarBeyond;
    const std::int64_t next = sane ? counter : *largest;
    auto set = into.execute(
        "INSERT INTO main.sqlite_sequence (name, seq) SELECT ?1, ?2 "
        "WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = ?1)",
        table, next);
    // The insert changes no row when the table already has one, so that row is updated instead.
    if (set && *set == 0) set = into.execute("UPDATE main.sqlite_sequence SET seq = ?2 WHERE name = ?1", table, next);
    if (!set) return std::unexpected(refused_by_fill(set.error(), deadline));
  }
  return {};
}

}  // namespace harvo::db
