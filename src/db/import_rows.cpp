// The rows of a chosen file taken into a new store of ours (OutsideStore::copy_into).

#include <sqlite3.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/conditions.hpp"
#include "db/migrations.hpp"
#include "db/staff.hpp"
#include "db/step_hook.hpp"
#include "db/store_import.hpp"
#include "db/store_values.hpp"
#include "json/parse.hpp"

namespace harvo::db {

namespace {

// The pages of the store being filled that SQLite keeps in memory while the rows go in, in KiB. They
// go in in the file's order, not in the order of our keys, so the engine's small default cache would
// write out and read back the pages of our keys' indexes again and again. A cache as large as the
// store costs more than it saves: each of its pages is memory newly taken, where a page written out
// once the rows have passed it is written anyway.
constexpr int kFillCacheKib = 8 * 1024;

Imported<void> fill(Connection& into, std::string_view sql, const Deadline& deadline) {
  if (auto r = into.exec(sql); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  return {};
}

Imported<Transaction> begin_fill(Connection& into, const Deadline& deadline) {
  auto tx = into.transaction();
  if (!tx) return std::unexpected(refused_by_fill(tx.error(), deadline));
  return std::move(*tx);
}

Imported<void> end_fill(Transaction& tx, const Deadline& deadline) {
  if (auto r = tx.commit(); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  return {};
}

// Every row of one table of the file, value for value as the file stores it, into the same
// columns of ours in the attached store, within SQLite; our column types, keys and checks judge
// each row as it goes in. The columns are named, so SQLite never copies the file's records whole.
Imported<void> copy_rows(Connection& file, const std::string& table, const std::set<std::string>& columns,
                         const Reading& reading) {
  std::string names;
  for (const std::string& column : columns) {
    if (!names.empty()) names += ", ";
    names += identifier(column);
  }
  const std::string sql = "INSERT INTO dest." + identifier(table) + " (" + names + ") SELECT " + names +
                          " FROM src." + identifier(table) + " NOT INDEXED";
  auto copied = file.exec(sql);
  if (copied) return {};
  if (auto failed = failed_read(file, reading)) return std::unexpected(*failed);
  switch (copied.error().db_code) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return std::unexpected(damaged_or_unread(reading));
    default: return std::unexpected(refused_by_fill(copied.error(), reading.deadline()));
  }
}

// The store attached to the file's connection while the rows go over; detached (and whatever
// was left unfinished rolled back) when it goes, so the file's connection never holds it longer.
struct Attached {
  Connection& file;
  ~Attached() {
    if (file.in_transaction()) (void)file.exec("ROLLBACK");  // nothing is left to hear of a failure here
    (void)file.exec("DETACH dest");
  }
};

// Our named indexes of the store being filled: dropped before the rows go in, so that each is
// built once from all of them rather than row by row in the file's order.
Imported<std::vector<std::string>> drop_indexes(Connection& into, const Deadline& deadline) {
  auto indexes = into.query_list(
      "SELECT name, sql FROM main.sqlite_schema WHERE type = 'index' AND sql IS NOT NULL",
      [](const Statement& s) { return std::pair{s.text(0), s.text(1)}; });
  if (!indexes) return std::unexpected(refused_by_fill(indexes.error(), deadline));
  std::vector<std::string> statements;
  for (auto& [name, sql] : *indexes) {
    if (auto r = fill(into, "DROP INDEX main." + identifier(name), deadline); !r) return std::unexpected(r.error());
    statements.push_back(std::move(sql));
  }
  return statements;
}

}  // namespace

Imported<void> OutsideStore::copy_into(Connection& into, const std::function<void()>& rows_written) {
  const Deadline& deadline = *deadline_;
  bound_by(into, *bounds_);
  // The store is read back once the rows are in, page after page (its indexes built, its keys
  // checked): the engine's own cache serves that best.
  if (auto r = fill(into, "PRAGMA temp_store = MEMORY; PRAGMA foreign_keys = OFF", deadline); !r) {
    return r;
  }
  const int version = static_cast<int>(judged_.version);
  if (auto r = run_migrations(into, version); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  // The rows our migrations seed give way to the file's, and our indexes are built once the rows
  // are in, rather than row by row in the file's order.
  std::string emptied = "DELETE FROM main.sqlite_sequence;";
  for (const auto& [table, columns] : judged_.shape->tables) {
    if (table != kVersionTable) emptied += "DELETE FROM main." + identifier(table) + ";";
  }
  auto emptying = begin_fill(into, deadline);
  if (!emptying) return std::unexpected(emptying.error());
  if (auto r = fill(into, emptied, deadline); !r) return r;
  auto indexes = drop_indexes(into, deadline);
  if (!indexes) return std::unexpected(indexes.error());
  if (auto r = end_fill(*emptying, deadline); !r) return r;
  const std::optional<std::string> path = into.filename();
  if (!path) return std::unexpected(not_ours());
  auto counters = take_rows(*path);
  if (!counters) return std::unexpected(counters.error());
  if (rows_written) rows_written();
  auto indexing = begin_fill(into, deadline);
  if (!indexing) return std::unexpected(indexing.error());
  for (const std::string& index : *indexes) {
    if (auto r = fill(into, index, deadline); !r) return r;
  }
  if (auto r = carry_counters(*counters, into, deadline); !r) return r;
  auto broken = into.query_optional<std::string>("PRAGMA main.foreign_key_check");
  if (!broken) return std::unexpected(refused_by_fill(broken.error(), deadline));
  if (*broken) return std::unexpected(not_ours());
  if (auto r = end_fill(*indexing, deadline); !r) return r;
  if (auto r = fill(into, "PRAGMA foreign_keys = ON", deadline); !r) return r;
  if (auto r = run_migrations(into); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  // Read back as the store's commands read it, still under the limit: a read that the limit or our
  // disk stopped says so, and only a value the commands cannot read makes the file none of ours.
  // The weekly hours and the rules are texts of the file: each is held to what one of its length
  // can need, and stops at the limit.
  StepHook<JudgeStep>::reached(JudgeStep::read_back);
  {
    const json::Bound bound{[&deadline] { return deadline.passed(); }};
    Error failure;
    auto reads = [&](const auto& read) {
      auto r = read();
      if (!r) failure = r.error();
      return r.has_value();
    };
    if (!reads([&] { return read_store(into); }) || !reads([&] { return read_roles(into); }) ||
        !reads([&] { return read_staff(into, true, &bound); })) {
      if (deadline.passed()) return std::unexpected(because(Unimported::Why::busy));
      return std::unexpected(refused_by_fill(failure, deadline));
    }
    auto kept = keeps_save_rules(into, bound);
    if (deadline.passed()) return std::unexpected(because(Unimported::Why::busy));
    if (!kept) return std::unexpected(refused_by_fill(kept.error(), deadline));
    if (!*kept) return std::unexpected(not_ours());
  }
  unbound(into);
  return {};
}

Imported<Counters> OutsideStore::take_rows(const std::string& into_path) {
  const Reading reading = this->reading();
  const Deadline& deadline = reading.deadline();
  // Only outside a transaction can the store be attached to the file's connection. Should another
  // program have written the file meanwhile, the state now read is judged anew.
  if (auto r = conn_.exec("COMMIT"); !r) return std::unexpected(refused_by_file(r.error(), reading, conn_));
  if (auto r = conn_.execute("ATTACH ?1 AS dest", file_uri(into_path, "mode=rw")); !r) {
    return std::unexpected(refused_by_fill(r.error(), deadline));
  }
  Attached attached{conn_};
  if (auto r = conn_.exec("PRAGMA dest.journal_mode = MEMORY; PRAGMA dest.synchronous = OFF; "
                          "PRAGMA dest.cache_size = -" + std::to_string(kFillCacheKib) + "; BEGIN");
      !r) {
    return std::unexpected(refused_by_fill(r.error(), deadline));
  }
  auto state = conn_.query_value<std::int64_t>("PRAGMA src.data_version");
  if (!state) return std::unexpected(refused_by_file(state.error(), reading, conn_));
  if (*state != judged_.state) {
    auto again = judge(conn_, reading);
    if (!again) return std::unexpected(again.error());
    if (again->version != judged_.version) return std::unexpected(because(Unimported::Why::held));
  }
  // The file's CHECK clauses were left unread for its quick check; ours must hold for every row.
  if (auto r = conn_.exec("PRAGMA ignore_check_constraints = OFF"); !r) {
    return std::unexpected(refused_by_file(r.error(), reading, conn_));
  }
  for (const auto& [table, columns] : judged_.shape->tables) {
    if (table == kVersionTable) continue;
    if (auto r = copy_rows(conn_, table, columns, reading); !r) return std::unexpected(r.error());
  }
  auto counters = read_counters(conn_, reading);
  if (!counters) return std::unexpected(counters.error());
  if (auto r = conn_.exec("COMMIT"); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  return counters;
}

}  // namespace harvo::db
