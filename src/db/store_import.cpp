#include "db/store_import.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "db/conditions.hpp"
#include "db/log_files.hpp"
#include "db/migrations.hpp"
#include "db/staff.hpp"
#include "db/step_hook.hpp"
#include "db/store_values.hpp"
#include "files/folder.hpp"
#include "files/pending_file.hpp"
#include "files/read_file.hpp"
#include "files/target.hpp"
#include "json/parse.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVersionTable = "schema_version";
constexpr std::string_view kStoreTable = "store";

// The time limit is measured against our own restores and grows with what they read, not with
// the file's size on the disk (a file or its log may run on past what it holds, in holes that take
// no room). Every page in use is read twice (SQLite's quick check, then the copy of the rows,
// written again into the new store and indexed): a store of ordinary rows restores at some 20 to
// 30 MB of pages a second on an ordinary PC (the "copies" benchmark: 95 MB in 5 s under load). The
// documents read whole (the company document, as every company command reads it, and the
// scheduling rules) are judged besides, at some 6 MB a second where they cost most (a copy holding
// a 70 MB document restored in up to 14 s; the "company-copies" benchmark's, at some 30 MB a
// second). The limit leaves room for a machine ten times slower than that, or as slow under heavy
// load: 25 s for opening the file and its schema, and a second more for every 2 MiB read and for
// every 0.6 MiB of documents. A lock another program holds counts for none of it: it is waited for
// a few seconds at most (time_limit.hpp).
std::atomic<std::chrono::milliseconds> least_time_limit{std::chrono::seconds(25)};
constexpr std::uint64_t kBytesPerMsAtWorst = (std::uint64_t{2} << 20) / 1000;
constexpr std::uint64_t kDocumentBytesPerMsAtWorst = (std::uint64_t{6} << 20) / 10 / 1000;

// The span that reading `cost` adds to the least one.
std::chrono::milliseconds span_for(const ReadCost& cost) {
  return std::chrono::milliseconds(cost.bytes / kBytesPerMsAtWorst + cost.document_bytes / kDocumentBytesPerMsAtWorst);
}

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
Unimported ours_failed(const Error& error) { return Unimported{Unimported::Why::disk, 0, error}; }

// What SQLite reads of the chosen file, and the time limit it reads under: the file where it lies,
// or our private copy of it and its log.
struct Reading {
  const Deadline& deadline;
  fs::path source;
  bool private_copy = false;
};

// A read of what SQLite reads that failed: the disk of the chosen file, or ours for the copy.
Unimported unread(const Error& error, const Reading& reading) {
  return reading.private_copy ? ours_failed(error) : because(Unimported::Why::unreadable);
}

// A read that the disk failed, in SQLite's words for one: a damaged page, with the system's number.
Error read_error(int err) {
  Error e = Error::database(std::strerror(err), SQLITE_CORRUPT);
  e.sys_errno = err;
  return e;
}

// The system's number of the last call on the file that `schema` names on the connection, or its
// log, that failed; 0 when none has (or there is no such file). SQLite tells a read that the disk
// failed as a damaged page, or, in its quick check, in words of damage, or not at all should the
// read answer when tried again; the file remembers the disk's answer.
int last_errno_of(Connection& conn, const char* schema) {
  for (const int pointer : {SQLITE_FCNTL_FILE_POINTER, SQLITE_FCNTL_JOURNAL_POINTER}) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(conn.handle(), schema, pointer, &file) != SQLITE_OK || !file || !file->pMethods) continue;
    int err = 0;
    if (file->pMethods->xFileControl(file, SQLITE_FCNTL_LAST_ERRNO, &err) == SQLITE_OK && err != 0) return err;
  }
  return 0;
}

// Whether a read on the file's connection failed on a disk: of the file read ("src"), or of the
// store being filled ("dest", ours).
std::optional<Unimported> failed_read(Connection& file, const Reading& reading) {
  if (const int err = last_errno_of(file, "src")) return unread(read_error(err), reading);
  if (const int err = last_errno_of(file, "dest")) return ours_failed(read_error(err));
  return std::nullopt;
}

// Whether SQLite's words tell a read that the disk failed, where the file is gone before it can be
// asked (a read of its schema while it is attached, which then detaches it): SQLite gives such a
// read the code of damage but keeps the words of a failed read.
bool told_as_failed_read(const Error& error) { return error.message.find("disk I/O error") != std::string::npos; }

// A file the system would not open: one the user may not read, one on a disk that fails, or none
// that can be a store.
Unimported refused_opening(int err, const Reading& reading) {
  switch (err) {
    case EACCES:
    case EPERM: return because(Unimported::Why::denied);
    case EIO: return unread(read_error(err), reading);
    default: return not_ours();
  }
}

// SQLite tells a page that it could not read from the disk as a damaged page: its codes do, and so
// do the words of its quick check. So the file and its log are read here, from start to end, within
// the time limit: only a file that reads whole is damaged, and one that does not lies on a disk
// that fails.
Unimported damaged_or_unread(const Reading& reading) {
  const fs::path log = wal_path(reading.source);
  for (const fs::path& path : {reading.source, log}) {
    if (path == log && !files::exists_at(log)) continue;
    auto file = files::ReadFile::open(path);
    // A log that its program folded into the file and removed since is no fault of a disk.
    if (!file && path == log && file.error().io == Error::Io::not_found) continue;
    if (!file) return unread(file.error(), reading);
    auto read = file->read_chunks(std::numeric_limits<std::uint64_t>::max(),
                                  [&](std::string_view) -> Expected<void, Error> {
                                    if (reading.deadline.passed()) return std::unexpected(Error::from_errno(ETIMEDOUT));
                                    return {};
                                  });
    if (reading.deadline.passed()) return because(Unimported::Why::busy);
    if (!read) return unread(read.error(), reading);
  }
  return not_ours();
}

// The same, once SQLite has read the file on `file`: a read it remembers failing is the disk's.
Unimported damaged_or_unread(const Reading& reading, Connection& file) {
  if (auto failed = failed_read(file, reading)) return *failed;
  return damaged_or_unread(reading);
}

// A failure reading the file: another program's lock or the time limit, the disk, the user's
// rights, or the file.
Unimported refused_by_file(const Error& error, const Reading& reading) {
  switch (error.db_code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return because(Unimported::Why::held);
    case SQLITE_INTERRUPT: return reading.deadline.passed() ? because(Unimported::Why::busy) : not_ours();
    case SQLITE_IOERR: return unread(error, reading);
    case SQLITE_CANTOPEN: return refused_opening(error.sys_errno, reading);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return told_as_failed_read(error) ? unread(read_error(EIO), reading) : damaged_or_unread(reading);
    default: return not_ours();
  }
}

// The same for a statement on the file's connection: a read there that the disk failed is told as
// the disk whatever words the statement failed with.
Unimported refused_by_file(const Error& error, const Reading& reading, Connection& file) {
  if (auto failed = failed_read(file, reading)) return *failed;
  return refused_by_file(error, reading);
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
    case SQLITE_PERM: return ours_failed(error);
    case SQLITE_INTERRUPT: return deadline.passed() ? because(Unimported::Why::busy) : not_ours();
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return because(Unimported::Why::held);
    // A read of it that its disk failed, which SQLite words as damage with the system's number.
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return error.sys_errno != 0 ? ours_failed(error) : not_ours();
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
Expected<void, Error> attach_once(Connection& conn, const Reading& reading) {
  // A lock that another program holds is waited for as the limit allows from the first read on.
  bound_by(conn, reading.deadline);
  SchemaBudget budget{&reading.deadline, kSchemaLooks};
  sqlite3_progress_handler(conn.handle(), kSchemaLookEvery, stop_past_budget, &budget);
  auto attached = conn.execute("ATTACH ?1 AS src", file_uri(reading.source, "mode=ro"));
  bound_by(conn, reading.deadline);
  if (!attached) return std::unexpected(attached.error());
  return {};
}

// SQLite closes a file that it could not attach, and with it what the file remembered of its disk;
// a failure it names as damage, of a file that reads whole, is tried once more: a file that
// attaches then had a read fail and answer when tried again, which is its disk's.
Imported<void> attach_file(Connection& conn, const Reading& reading) {
  auto attached = attach_once(conn, reading);
  if (attached) return {};
  const Unimported refused = refused_by_file(attached.error(), reading, conn);
  const bool named_damage = attached.error().db_code == SQLITE_CORRUPT || attached.error().db_code == SQLITE_NOTADB;
  if (refused.why == Unimported::Why::not_ours && named_damage && attach_once(conn, reading)) {
    return std::unexpected(unread(read_error(EIO), reading));
  }
  return std::unexpected(refused);
}

// The schema's rows as they are stored; should another program have changed the schema since it
// was loaded, SQLite loads it anew here, under the same budget.
Imported<std::vector<SchemaRow>> schema_rows(Connection& file, const Reading& reading) {
  SchemaBudget budget{&reading.deadline, kSchemaLooks};
  sqlite3_progress_handler(file.handle(), kSchemaLookEvery, stop_past_budget, &budget);
  auto rows = file.query_list("SELECT type, name, tbl_name, rootpage, sql FROM src.sqlite_schema",
                              [](const Statement& s) {
                                return SchemaRow{s.text(0), s.text(1), s.text(2), s.int64(3),
                                                 s.get<std::optional<std::string>>(4)};
                              });
  bound_by(file, reading.deadline);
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

// The bytes of a file that hold data, its holes left out: what reading it costs.
std::uint64_t data_bytes(const files::ReadFile& file) {
  std::uint64_t bytes = 0;
  for (off_t at = 0;;) {
    const off_t data = ::lseek(file.fd(), at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // no data past `at`
    if (data < 0) return file.size();
    const off_t hole = ::lseek(file.fd(), data, SEEK_HOLE);
    if (hole < 0) return file.size();  // a file system that tells no holes: all of it is data
    bytes += static_cast<std::uint64_t>(hole - data);
    at = hole;
  }
  return bytes;
}

Imported<void> fill(Connection& into, std::string_view sql, const Deadline& deadline) {
  if (auto r = into.exec(sql); !r) return std::unexpected(refused_by_fill(r.error(), deadline));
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
    default: return std::unexpected(refused_by_fill(copied.error(), reading.deadline));
  }
}

// A counter far beyond the largest id was not reached by ids given out: it is a fault, or made to
// stop every save (at its maximum SQLite gives no id at all).
constexpr std::int64_t kFarBeyond = std::int64_t{1} << 32;

// The file's id counters, table by table.
Imported<Counters> read_counters(Connection& file, const Reading& reading) {
  auto kept = file.query_optional<std::int64_t>("SELECT 1 FROM src.sqlite_schema WHERE name = 'sqlite_sequence'");
  if (!kept) return std::unexpected(refused_by_file(kept.error(), reading, file));
  if (!*kept) return Counters();
  auto counters = file.query_list(
      "SELECT name, seq FROM src.sqlite_sequence NOT INDEXED WHERE typeof(seq) = 'integer' AND seq > 0",
      [](const Statement& s) { return std::pair{s.text(0), s.int64(1)}; });
  if (!counters) return std::unexpected(refused_by_file(counters.error(), reading, file));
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

// The bytes of `from` into a new file `to` of this user alone, through the one writer of files. A
// read of `from` that fails is the chosen file's disk; a write of the copy that fails is ours.
Imported<void> copy_privately(const fs::path& from, const fs::path& to) {
  auto source = files::ReadFile::open(from);
  if (!source) return std::unexpected(because(Unimported::Why::unreadable));
  auto target = files::open_target(to);
  if (!target) return std::unexpected(ours_failed(target.error()));
  bool unread_source = false;
  auto copied = files::write_whole(*target, 0600, [&](files::PendingFile& copy) -> Expected<void, Error> {
    bool unwritten = false;
    auto read = source->read_chunks(std::numeric_limits<std::uint64_t>::max(), [&](std::string_view bytes) {
      auto written = copy.write(bytes);
      unwritten = !written;
      return written;
    });
    unread_source = !read && !unwritten;
    return read;
  });
  if (unread_source) return std::unexpected(because(Unimported::Why::unreadable));
  if (!copied) return std::unexpected(ours_failed(copied.error()));
  return {};
}

constexpr std::string_view kPrivateCopyName = "copy.db";

// A private copy of the file and its log, in a scratch folder of `parent`.
Imported<files::ScratchFolder> private_copy_in(const fs::path& path, const fs::path& parent) {
  auto scratch = files::ScratchFolder::make(parent);
  if (!scratch) return std::unexpected(ours_failed(scratch.error()));
  const fs::path copy = scratch->path() / kPrivateCopyName;
  if (auto r = copy_privately(path, copy); !r) return std::unexpected(r.error());
  if (files::exists_at(wal_path(path))) {
    if (auto r = copy_privately(wal_path(path), wal_path(copy)); !r) return std::unexpected(r.error());
  }
  return std::move(*scratch);
}

// The system's temporary folder, where one is named.
std::optional<fs::path> temporary_folder() {
  std::error_code ec;
  fs::path temporary = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  return temporary;
}

// The private copy goes where it can be made: in `parent` (the program's own folder), else in the
// system's temporary folder, so that what is told of the chosen file does not hang on the room
// in either. A file that cannot be read is told as such at once.
Imported<files::ScratchFolder> private_copy(const fs::path& path, const fs::path& parent) {
  auto made = private_copy_in(path, parent);
  if (made || made.error().why != Unimported::Why::disk) return made;
  const std::optional<fs::path> temporary = temporary_folder();
  if (!temporary) return made;
  auto elsewhere = private_copy_in(path, *temporary);
  if (elsewhere || elsewhere.error().why != Unimported::Why::disk) return elsewhere;
  return made;
}

// The byte of a log's index on which every program that has the file open with its log holds a
// lock while it does, and which the first one to open it locks alone while it clears the index
// (SQLite's unixLockSharedMemory).
constexpr off_t kIndexInUseByte = 128;

// Whether a program has the file open with its log, as the lock on its index beside it tells.
// Only such a file is read where it lies, under SQLite's locks, as that program writes it: SQLite
// clears and rebuilds an index that no program uses when it opens it, which the reading of a
// chosen file must not do beside it.
bool log_in_use(const files::Folder& folder, const std::string& name) {
  const std::string index = name + std::string(kLogIndexEnding);
  struct stat st {};
  if (::fstatat(folder.fd(), index.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  // A connection of this program's own holds its locks for the whole process, where another one
  // cannot see them; and to open and close the index here would drop them.
  if (files::open_in_this_process({st.st_dev, st.st_ino})) return true;
  const int fd = ::openat(folder.fd(), index.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // An index this user cannot read would keep SQLite from reading the file where it lies as well.
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kIndexInUseByte;
  probe.l_len = 1;
  const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
  ::close(fd);
  // A file system that cannot tell is taken to have it in use, and the file is read where it lies.
  return !asked || probe.l_type != F_UNLCK;
}

// Whether the file says it keeps a write-ahead log; a file whose first bytes cannot be read lies on
// a disk that fails.
Imported<bool> keeps_a_log(const files::ReadFile& file) {
  unsigned char versions[2] = {0, 0};
  const ssize_t got = ::pread(file.fd(), versions, sizeof versions, 18);
  if (got < 0) return std::unexpected(because(Unimported::Why::unreadable));
  // The header's write and read versions are 2 for a file in write-ahead-log mode.
  return got == sizeof versions && (versions[0] == 2 || versions[1] == 2);
}

// The bytes of the file's pages in use, as its header counts them with its log's: what SQLite reads
// to judge the file and take its rows, whatever the file's size on the disk. Read under the
// schema's budget, since SQLite loads a schema that another program changed since the attach
// before anything else.
Imported<std::uint64_t> bytes_in_use(Connection& file, const Reading& reading) {
  SchemaBudget budget{&reading.deadline, kSchemaLooks};
  sqlite3_progress_handler(file.handle(), kSchemaLookEvery, stop_past_budget, &budget);
  std::int64_t values[3] = {0, 0, 0};
  const char* pragmas[3] = {"PRAGMA src.page_count", "PRAGMA src.freelist_count", "PRAGMA src.page_size"};
  for (int i = 0; i < 3; ++i) {
    auto value = file.query_value<std::int64_t>(pragmas[i]);
    if (!value) {
      bound_by(file, reading.deadline);
      return std::unexpected(refused_by_file(value.error(), reading));
    }
    values[i] = *value;
  }
  bound_by(file, reading.deadline);
  const auto [pages, freed, page_size] = values;
  if (pages < freed || freed < 0 || page_size <= 0) return std::unexpected(not_ours());
  return static_cast<std::uint64_t>(pages - freed) * static_cast<std::uint64_t>(page_size);
}

// The bytes of the documents that are read whole and judged (the company document and the
// scheduling rules), as the file stores them, where its version has them.
Imported<std::uint64_t> document_bytes(Connection& file, const Judged& judged, const Reading& reading) {
  std::uint64_t bytes = 0;
  for (const char* table : {"company_state", "scheduling_rules"}) {
    if (!judged.shape->tables.contains(std::string(table))) continue;
    auto length = file.query_value<std::int64_t>("SELECT COALESCE(SUM(octet_length(body)), 0) FROM src." +
                                                 identifier(table) + " NOT INDEXED");
    if (!length) return std::unexpected(refused_by_file(length.error(), reading));
    bytes += static_cast<std::uint64_t>(std::max<std::int64_t>(*length, 0));
  }
  return bytes;
}

// Judges the file as it stands in the read now open on it: its schema as SQLite parsed it, the
// version it claims, its rows' pages as SQLite's quick check sees them. Reads nothing of its rows.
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

}  // namespace

std::chrono::milliseconds import_time_limit(const ReadCost& cost) { return least_time_limit.load() + span_for(cost); }

void set_least_import_time_limit(std::chrono::milliseconds least) { least_time_limit.store(least); }

void remove_private_copies_left() {
  if (const std::optional<fs::path> temporary = temporary_folder()) files::ScratchFolder::remove_left_in(*temporary);
}

Imported<OutsideStore> OutsideStore::open(const fs::path& path, const fs::path& scratch_parent) {
  // The chosen file's folder, opened once (a link at the file's name is followed to the file it
  // leads to): the file, its log and the log's index are reached through it from here on, by SQLite
  // too (held_folder_vfs.hpp), whatever becomes of the names above it and however long its path.
  auto chosen = files::open_chosen_target(path);
  if (!chosen) return std::unexpected(not_ours());
  files::Folder folder = std::move(chosen->folder);
  const fs::path held = folder.path_of(chosen->name);
  // The least span covers opening the file and its schema; the limit grows as what is read
  // becomes known: a private copy's bytes, then the pages in use and the log, then the documents.
  auto deadline = std::make_unique<Deadline>(Deadline::after(import_time_limit({})));
  // Opened once for what its bytes tell, and closed before SQLite reads it: closing a file drops
  // every lock this process holds on it, SQLite's too. A copy of ours that cannot be opened now
  // (not the user's to read, on a disk that fails) is told so, never as no copy of ours; what is no
  // plain file is none.
  std::uint64_t file_bytes = 0;
  bool logged = false;
  {
    auto opened = files::ReadFile::open(held);
    if (!opened) return std::unexpected(refused_opening(opened.error().sys_errno, Reading{*deadline, held}));
    file_bytes = data_bytes(*opened);
    // SQLite reads a file's log only through the log's index beside it, which it makes where there
    // is none, and clears and rebuilds where no program uses it; on a disk it cannot write, it
    // cannot read the file at all. An index in use means that a program has the file open: it is
    // read where it lies, under SQLite's locks. Otherwise nobody writes the file, and a private copy
    // of it and its log is one state of it, read with nothing made or changed beside it.
    auto kept = keeps_a_log(*opened);
    if (!kept) return std::unexpected(kept.error());
    logged = *kept;
  }
  const std::uint64_t log_bytes = [&]() -> std::uint64_t {
    auto log = files::ReadFile::open(wal_path(held));
    return log ? data_bytes(*log) : 0;
  }();
  fs::path source = held;
  std::optional<files::ScratchFolder> scratch;
  if (logged && !log_in_use(folder, chosen->name)) {
    deadline->extend_by(span_for({file_bytes + log_bytes, 0}));
    auto copied = private_copy(held, scratch_parent);
    if (!copied) return std::unexpected(copied.error());
    scratch.emplace(std::move(*copied));
    source = scratch->path() / kPrivateCopyName;
  }
  const Reading reading{*deadline, source, scratch.has_value()};
  // The file is attached to a connection of its own, so that the store being filled can be
  // attached beside it later, written while the file is only read.
  auto file = Connection::open_memory_attaching();
  if (!file) return std::unexpected(refused_by_file(file.error(), reading));
  limit_to_store_needs(*file);
  if (auto r = attach_file(*file, reading); !r) return std::unexpected(r.error());
  // One read from here on: what is judged and counted is one state of the file.
  if (auto r = file->exec("PRAGMA temp_store = MEMORY; BEGIN"); !r) {
    return std::unexpected(refused_by_file(r.error(), reading));
  }
  // A log that no valid index covers is read whole, up to its last frame, when the read begins.
  auto in_use = bytes_in_use(*file, reading);
  if (!in_use) return std::unexpected(in_use.error());
  deadline->extend_by(span_for({*in_use + log_bytes, 0}));
  auto judged = judge(*file, reading);
  if (!judged) return std::unexpected(judged.error());
  auto documents = document_bytes(*file, *judged, reading);
  if (!documents) return std::unexpected(documents.error());
  deadline->extend_by(span_for({0, *documents}));
  return OutsideStore(std::move(folder), std::move(scratch), std::move(source), std::move(*file), std::move(deadline),
                      *judged);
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
  const Deadline& deadline = *deadline_;
  const Reading reading{deadline, source_, scratch_.has_value()};
  // Only outside a transaction can the store be attached to the file's connection. Should another
  // program have written the file meanwhile, the state now read is judged anew.
  if (auto r = conn_.exec("COMMIT"); !r) return std::unexpected(refused_by_file(r.error(), reading, conn_));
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

std::optional<Unimported> OutsideStore::failed_read() {
  return harvo::db::failed_read(conn_, Reading{*deadline_, source_, scratch_.has_value()});
}

std::optional<Unimported> failed_read_of_store(const Connection& store) {
  if (const int err = store.last_file_errno()) return ours_failed(read_error(err));
  return std::nullopt;
}

}  // namespace harvo::db
