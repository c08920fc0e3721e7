#include "db/store_import.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <utility>
#include <vector>

#include "db/conditions.hpp"
#include "db/log_files.hpp"
#include "db/migrations.hpp"
#include "db/staff.hpp"
#include "db/store_values.hpp"
#include "files/folder.hpp"
#include "files/pending_file.hpp"
#include "files/read_file.hpp"
#include "files/target.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVersionTable = "schema_version";
constexpr std::string_view kStoreTable = "store";

// The time limit is measured against our own restores. A store of ordinary rows (the "copies"
// benchmark) restores at some 30 MB a second on an ordinary PC; a store that is mostly a company
// document, which is read whole as every company command reads it, at some 6 MB a second (a 92 MB
// copy holding a 70 MB document, checked in 11 s). The limit leaves room for a machine three times
// slower than that, or as slow under heavy load: 25 s, and a second more for every 2 MiB of the
// file, so 60 s for 70 MB and some 6 minutes for a company's 738 MB with its 20 earlier documents.
std::atomic<std::chrono::milliseconds> least_time_limit{std::chrono::seconds(25)};
constexpr std::uint64_t kBytesPerSecondAtWorst = std::uint64_t{2} << 20;

// What the schema of a store of ours needs of SQLite, with a wide margin, and nothing more: its
// longest statement (a table grown by its migrations) is under 1 KB, its widest table has under 30
// columns. Each limit bounds what one statement of a crafted schema can cost while SQLite parses
// it. A value is left to the limit every connection of ours has: the saves take a name or a note
// of any length SQLite stores, and a company document grows with its stores, so a value the
// program itself wrote is read back whatever its size, at a cost the file's size bounds.
struct Limit {
  int id;
  int value;
};
constexpr Limit kStoreLimits[] = {
    {SQLITE_LIMIT_SQL_LENGTH, 8 << 10},
    {SQLITE_LIMIT_COLUMN, 64},
    {SQLITE_LIMIT_EXPR_DEPTH, 50},
    {SQLITE_LIMIT_COMPOUND_SELECT, 2},
    {SQLITE_LIMIT_VDBE_OP, 50'000},
    {SQLITE_LIMIT_FUNCTION_ARG, 8},
    {SQLITE_LIMIT_ATTACHED, 2},  // the file, and the store being filled while the rows go over
    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 64},
    {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

// SQLite reads and parses the whole schema when the first statement is prepared; parsing is no
// work of the virtual machine that a time limit could stop, but reading each row of the schema
// is. A store of ours has some 40 rows there, which SQLite reads in about 300 instructions: the
// budget allows some hundreds of rows, and with the statement length above, the parse of all of
// them costs at most a few megabytes.
constexpr int kSchemaLookEvery = 100;
constexpr int kSchemaLooks = 40;

Unimported not_ours() { return {}; }
Unimported because(Unimported::Why why) { return Unimported{why, 0, {}}; }

// A failure reading the file: another program's lock or the time limit, the disk, or the file.
Unimported refused_by_file(const Error& error, const Deadline& deadline) {
  switch (error.db_code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return because(Unimported::Why::busy);
    case SQLITE_INTERRUPT: return deadline.passed() ? because(Unimported::Why::busy) : not_ours();
    case SQLITE_IOERR: return because(Unimported::Why::unreadable);
    default: return not_ours();
  }
}

// A failure of the database being filled: the disk (or memory) that holds it, the time limit, or
// the file's rows and our rules.
Unimported refused_by_fill(const Error& error, const Deadline& deadline) {
  switch (error.db_code) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_NOMEM:
    case SQLITE_PERM: return Unimported{Unimported::Why::disk, 0, error};
    case SQLITE_INTERRUPT:
    case SQLITE_BUSY: return deadline.passed() ? because(Unimported::Why::busy) : not_ours();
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

void limit_to_store_needs(Connection& conn) {
  for (const Limit& limit : kStoreLimits) sqlite3_limit(conn.handle(), limit.id, limit.value);
}

struct SchemaBudget {
  const Deadline* deadline;
  int looks_left;
};

int stop_past_budget(void* context) {
  auto* budget = static_cast<SchemaBudget*>(context);
  return --budget->looks_left < 0 || budget->deadline->passed() ? 1 : 0;
}

struct SchemaRow {
  std::string type;
  std::string name;
  std::string table;
  std::int64_t root_page = 0;
  std::optional<std::string> sql;
};

// Attaches the file read-only as "src" while SQLite loads its schema, under the budget.
Imported<void> attach_file(Connection& conn, const fs::path& path, const Deadline& deadline) {
  SchemaBudget budget{&deadline, kSchemaLooks};
  sqlite3_progress_handler(conn.handle(), kSchemaLookEvery, stop_past_budget, &budget);
  auto attached = conn.execute("ATTACH ?1 AS src", file_uri(path, "mode=ro"));
  bound_by(conn, deadline);
  if (!attached) return std::unexpected(refused_by_file(attached.error(), deadline));
  return {};
}

// The schema's rows as they are stored; should another program have changed the schema since it
// was loaded, SQLite loads it anew here, under the same budget.
Imported<std::vector<SchemaRow>> schema_rows(Connection& file, const Deadline& deadline) {
  SchemaBudget budget{&deadline, kSchemaLooks};
  sqlite3_progress_handler(file.handle(), kSchemaLookEvery, stop_past_budget, &budget);
  auto rows = file.query_list("SELECT type, name, tbl_name, rootpage, sql FROM src.sqlite_schema",
                              [](const Statement& s) {
                                return SchemaRow{s.text(0), s.text(1), s.text(2), s.int64(3),
                                                 s.get<std::optional<std::string>>(4)};
                              });
  bound_by(file, deadline);
  if (!rows) return std::unexpected(refused_by_file(rows.error(), deadline));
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
bool has_exactly(Connection& file, const std::string& table, const std::set<std::string>& wanted) {
  auto columns = file.query_list("SELECT name, hidden <> 0 FROM pragma_table_xinfo(?1, 'src')",
                                 [](const Statement& s) { return std::pair{s.text(0), s.get<bool>(1)}; }, table);
  if (!columns) return false;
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
bool is_shaped_as(Connection& file, const std::vector<SchemaRow>& rows, const StoreShape& shape) {
  auto tables = file.query_list("SELECT name, type FROM pragma_table_list WHERE schema = 'src'",
                                [](const Statement& s) { return std::pair{s.text(0), s.text(1)}; });
  if (!tables) return false;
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
    if (!has_exactly(file, table, columns)) return false;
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
Imported<std::int64_t> claimed_version(Connection& file, const std::vector<SchemaRow>& rows, const Deadline& deadline) {
  const SchemaRow* versions = find(rows, kVersionTable);
  const SchemaRow* store = find(rows, kStoreTable);
  if (!versions || versions->type != "table" || !store || store->type != "table") return std::unexpected(not_ours());
  if (!has_exactly(file, std::string(kVersionTable), {"version"})) return std::unexpected(not_ours());
  auto version = schema_version(file, "src");
  if (!version) return std::unexpected(refused_by_file(version.error(), deadline));
  if (*version < 1) return std::unexpected(not_ours());
  return *version;
}

// Damage SQLite can see without reading the file's own constraints: pages that belong to two
// tables, rows out of order, a table's pages pointing elsewhere. Its checks of the file's CHECK
// clauses would run the file's expressions, and our rules judge the rows anyway.
Imported<void> check_sound(Connection& file, const Deadline& deadline) {
  if (auto r = file.exec("PRAGMA ignore_check_constraints = ON"); !r) return std::unexpected(refused_by_file(r.error(), deadline));
  auto result = file.query_value<std::string>("PRAGMA src.quick_check(1)");
  if (!result) return std::unexpected(refused_by_file(result.error(), deadline));
  if (*result != "ok") return std::unexpected(not_ours());
  return {};
}

// The bytes of the file and its log; nothing for what is no plain file.
std::optional<std::uint64_t> stored_bytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t file = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  std::uintmax_t log_size = 0;
  if (const fs::path log = wal_path(path); fs::is_regular_file(log, ec)) {
    log_size = fs::file_size(log, ec);
    if (ec) return std::nullopt;
  }
  return file + log_size;
}

Imported<void> fill(Connection& into, std::string_view sql, const Deadline& deadline) {
  if (auto r = into.exec(sql); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  return {};
}

// Every row of one table of the file, value for value as the file stores it, into the same
// columns of ours in the attached store, within SQLite; our column types, keys and checks judge
// each row as it goes in. The columns are named, so SQLite never copies the file's records whole.
Imported<void> copy_rows(Connection& file, const std::string& table, const std::set<std::string>& columns,
                         const Deadline& deadline) {
  std::string names;
  for (const std::string& column : columns) {
    if (!names.empty()) names += ", ";
    names += identifier(column);
  }
  const std::string sql = "INSERT INTO dest." + identifier(table) + " (" + names + ") SELECT " + names +
                          " FROM src." + identifier(table) + " NOT INDEXED";
  auto copied = file.exec(sql);
  if (copied) return {};
  switch (copied.error().db_code) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return std::unexpected(not_ours());
    default: return std::unexpected(refused_by_fill(copied.error(), deadline));
  }
}

// A counter far beyond the largest id was not reached by ids given out: it is a fault, or made to
// stop every save (at its maximum SQLite gives no id at all).
constexpr std::int64_t kFarBeyond = std::int64_t{1} << 32;

// The file's id counters, table by table.
Imported<Counters> read_counters(Connection& file, const Deadline& deadline) {
  auto kept = file.query_optional<std::int64_t>("SELECT 1 FROM src.sqlite_schema WHERE name = 'sqlite_sequence'");
  if (!kept) return std::unexpected(refused_by_file(kept.error(), deadline));
  if (!*kept) return Counters();
  auto counters = file.query_list(
      "SELECT name, seq FROM src.sqlite_sequence NOT INDEXED WHERE typeof(seq) = 'integer' AND seq > 0",
      [](const Statement& s) { return std::pair{s.text(0), s.int64(1)}; });
  if (!counters) return std::unexpected(refused_by_file(counters.error(), deadline));
  return std::move(*counters);
}

// The file's id counters, so that no id it gave out is given again; each is raised to its table's
// largest id, and one that is absurd falls back to it.
Imported<void> carry_counters(const Counters& counters, Connection& into, const Deadline& deadline) {
  for (const auto& [table, counter] : counters) {
    auto counted = into.query_optional<std::int64_t>(
        "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?1 AND sql LIKE '%AUTOINCREMENT%'", table);
    if (!counted) return std::unexpected(refused_by_fill(counted.error(), deadline));
    if (!*counted) continue;
    auto largest = into.query_value<std::int64_t>("SELECT COALESCE(MAX(rowid), 0) FROM main." + identifier(table));
    if (!largest) return std::unexpected(refused_by_fill(largest.error(), deadline));
    const bool sane = counter >= *largest && counter - *largest <= kFarBeyond;
    const std::int64_t next = sane ? counter : *largest;
    auto set = into.execute(
        "INSERT INTO main.sqlite_sequence (name, seq) SELECT ?1, ?2 "
        "WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = ?1)",
        table, next);
    if (set && *set == 0) set = into.execute("UPDATE main.sqlite_sequence SET seq = ?2 WHERE name = ?1", table, next);
    if (!set) return std::unexpected(refused_by_fill(set.error(), deadline));
  }
  return {};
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

// The bytes of `from` into a new file `to` of this user alone, through the one writer of files.
Imported<void> copy_privately(const fs::path& from, const fs::path& to) {
  auto source = files::ReadFile::open(from);
  if (!source) return std::unexpected(because(Unimported::Why::unreadable));
  auto target = files::open_target(to);
  if (!target) return std::unexpected(Unimported{Unimported::Why::disk, 0, target.error()});
  if (auto r = files::write_copy(*target, 0600, *source); !r) {
    return std::unexpected(Unimported{Unimported::Why::disk, 0, r.error()});
  }
  return {};
}

constexpr std::string_view kPrivateCopyName = "copy.db";

// A private copy of the file and its log, in a scratch folder of `parent`.
Imported<files::ScratchFolder> private_copy_in(const fs::path& path, const fs::path& parent) {
  auto scratch = files::ScratchFolder::make(parent);
  if (!scratch) return std::unexpected(Unimported{Unimported::Why::disk, 0, scratch.error()});
  const fs::path copy = scratch->path() / kPrivateCopyName;
  if (auto r = copy_privately(path, copy); !r) return std::unexpected(r.error());
  if (files::exists_at(wal_path(path))) {
    if (auto r = copy_privately(wal_path(path), wal_path(copy)); !r) return std::unexpected(r.error());
  }
  return std::move(*scratch);
}

// The private copy goes where it can be made: in `parent` (the program's own folder), else in the
// system's temporary folder, so that what is told of the chosen file does not hang on the room
// in either. A file that cannot be read is told as such at once.
Imported<files::ScratchFolder> private_copy(const fs::path& path, const fs::path& parent) {
  auto made = private_copy_in(path, parent);
  if (made || made.error().why != Unimported::Why::disk) return made;
  std::error_code ec;
  const fs::path temporary = fs::temp_directory_path(ec);
  if (ec) return made;
  auto elsewhere = private_copy_in(path, temporary);
  if (elsewhere || elsewhere.error().why != Unimported::Why::disk) return elsewhere;
  return made;
}

// Whether the file says it keeps a write-ahead log.
bool keeps_a_log(const fs::path& path) {
  auto file = files::ReadFile::open(path);
  unsigned char versions[2] = {0, 0};
  // The header's write and read versions are 2 for a file in write-ahead-log mode.
  return file && ::pread(file->fd(), versions, sizeof versions, 18) == sizeof versions &&
         (versions[0] == 2 || versions[1] == 2);
}

// Judges the file as it stands in the read now open on it: its schema as SQLite parsed it, the
// version it claims, its rows' pages as SQLite's quick check sees them. Reads nothing of its rows.
Imported<Judged> judge(Connection& file, const Deadline& deadline) {
  auto rows = schema_rows(file, deadline);
  if (!rows) return std::unexpected(rows.error());
  for (const SchemaRow& row : *rows) {
    if (!is_table_or_index(row)) return std::unexpected(not_ours());
  }
  auto version = claimed_version(file, *rows, deadline);
  if (!version) return std::unexpected(version.error());
  if (*version > kSchemaVersion) return std::unexpected(Unimported{Unimported::Why::too_new, *version, {}});
  const StoreShape* shape = store_shape(*version);
  if (!shape || !is_shaped_as(file, *rows, *shape)) return std::unexpected(not_ours());
  if (auto r = check_sound(file, deadline); !r) return std::unexpected(r.error());
  auto stored = file.query_value<std::int64_t>("SELECT COUNT(*) FROM src.store NOT INDEXED");
  if (!stored) return std::unexpected(refused_by_file(stored.error(), deadline));
  if (*stored == 0) return std::unexpected(not_ours());
  auto state = file.query_value<std::int64_t>("PRAGMA src.data_version");
  if (!state) return std::unexpected(refused_by_file(state.error(), deadline));
  return Judged{*version, shape, *state};
}

}  // namespace

std::chrono::milliseconds import_time_limit(std::uint64_t bytes) {
  return least_time_limit.load() + std::chrono::milliseconds(bytes * 1000 / kBytesPerSecondAtWorst);
}

void set_least_import_time_limit(std::chrono::milliseconds least) { least_time_limit.store(least); }

Imported<OutsideStore> OutsideStore::open(const fs::path& path, const fs::path& scratch_parent) {
  const std::optional<std::uint64_t> bytes = stored_bytes(path);
  if (!bytes) return std::unexpected(not_ours());
  auto deadline = std::make_unique<Deadline>(Deadline::after(import_time_limit(*bytes)));
  // SQLite reads a file's log only through the log's index beside it, which it makes where there
  // is none, with an empty log; on a disk it cannot write, it cannot read the file at all. An index
  // there means that a program has the file open: it is read where it lies, under SQLite's locks.
  // Where there is none, nobody writes the file, and a private copy of it and its log is one state.
  fs::path source = path;
  std::optional<files::ScratchFolder> scratch;
  if (keeps_a_log(path) && !(files::exists_at(shm_path(path)) && files::exists_at(wal_path(path)))) {
    auto copied = private_copy(path, scratch_parent);
    if (!copied) return std::unexpected(copied.error());
    scratch.emplace(std::move(*copied));
    source = scratch->path() / kPrivateCopyName;
  }
  // The file is attached to a connection of its own, so that the store being filled can be
  // attached beside it later, written while the file is only read.
  auto file = Connection::open_memory_attaching();
  if (!file) return std::unexpected(refused_by_file(file.error(), *deadline));
  limit_to_store_needs(*file);
  if (auto r = attach_file(*file, source, *deadline); !r) return std::unexpected(r.error());
  // One read from here on: what is judged and counted is one state of the file.
  if (auto r = file->exec("PRAGMA temp_store = MEMORY; BEGIN"); !r) {
    return std::unexpected(refused_by_file(r.error(), *deadline));
  }
  auto judged = judge(*file, *deadline);
  if (!judged) return std::unexpected(judged.error());
  return OutsideStore(std::move(scratch), std::move(*file), std::move(deadline), *judged);
}

Imported<void> OutsideStore::copy_into(Connection& into) {
  const Deadline& deadline = *deadline_;
  bound_by(into, deadline);
  // The rows go in in the file's order, not in the order of our keys; with the engine's small
  // default cache a large store would be written out and read back page by page.
  if (auto r = fill(into, "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536; PRAGMA foreign_keys = OFF", deadline);
      !r) {
    return r;
  }
  const int version = static_cast<int>(judged_.version);
  if (auto r = run_migrations(into, version); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  // The rows our migrations seed give way to the file's, and our indexes are built once the rows
  // are in, rather than row by row in the file's order.
  std::string emptied = "BEGIN; DELETE FROM main.sqlite_sequence;";
  for (const auto& [table, columns] : judged_.shape->tables) {
    if (table != kVersionTable) emptied += "DELETE FROM main." + identifier(table) + ";";
  }
  if (auto r = fill(into, emptied, deadline); !r) return r;
  auto indexes = drop_indexes(into, deadline);
  if (!indexes) return std::unexpected(indexes.error());
  if (auto r = fill(into, "COMMIT", deadline); !r) return r;
  const std::optional<std::string> path = into.filename();
  if (!path) return std::unexpected(not_ours());
  auto counters = take_rows(*path);
  if (!counters) return std::unexpected(counters.error());
  if (auto r = fill(into, "BEGIN", deadline); !r) return r;
  for (const std::string& index : *indexes) {
    if (auto r = fill(into, index, deadline); !r) return r;
  }
  if (auto r = carry_counters(*counters, into, deadline); !r) return r;
  auto broken = into.query_optional<std::string>("PRAGMA main.foreign_key_check");
  if (!broken) return std::unexpected(refused_by_fill(broken.error(), deadline));
  if (*broken) return std::unexpected(not_ours());
  if (auto r = fill(into, "COMMIT; PRAGMA foreign_keys = ON", deadline); !r) return r;
  if (auto r = run_migrations(into); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  if (!read_store(into) || !read_roles(into) || !read_staff(into, true)) return std::unexpected(not_ours());
  if (auto kept = keeps_save_rules(into); !kept || !*kept) return std::unexpected(not_ours());
  unbound(into);
  return {};
}

Imported<Counters> OutsideStore::take_rows(const std::string& into_path) {
  const Deadline& deadline = *deadline_;
  // Only outside a transaction can the store be attached to the file's connection. Should another
  // program have written the file meanwhile, the state now read is judged anew.
  if (auto r = conn_.exec("COMMIT"); !r) return std::unexpected(refused_by_file(r.error(), deadline));
  if (auto r = conn_.execute("ATTACH ?1 AS dest", file_uri(into_path, "mode=rw")); !r) {
    return std::unexpected(refused_by_fill(r.error(), deadline));
  }
  Attached attached{conn_};
  if (auto r = conn_.exec("PRAGMA dest.journal_mode = MEMORY; PRAGMA dest.synchronous = OFF; "
                          "PRAGMA dest.cache_size = -65536; BEGIN");
      !r) {
    return std::unexpected(refused_by_fill(r.error(), deadline));
  }
  auto state = conn_.query_value<std::int64_t>("PRAGMA src.data_version");
  if (!state) return std::unexpected(refused_by_file(state.error(), deadline));
  if (*state != judged_.state) {
    auto again = judge(conn_, deadline);
    if (!again) return std::unexpected(again.error());
    if (again->version != judged_.version) return std::unexpected(because(Unimported::Why::busy));
  }
  // The file's CHECK clauses were left unread for its quick check; ours must hold for every row.
  if (auto r = conn_.exec("PRAGMA ignore_check_constraints = OFF"); !r) {
    return std::unexpected(refused_by_file(r.error(), deadline));
  }
  for (const auto& [table, columns] : judged_.shape->tables) {
    if (table == kVersionTable) continue;
    if (auto r = copy_rows(conn_, table, columns, deadline); !r) return std::unexpected(r.error());
  }
  auto counters = read_counters(conn_, deadline);
  if (!counters) return std::unexpected(counters.error());
  if (auto r = conn_.exec("COMMIT"); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
  return counters;
}

}  // namespace harvo::db
