#pragma once

// The one way this program talks to SQLite: an owned connection with a small cache of prepared
// statements, statements bound by number (?1..?N), and a transaction guard that rolls back unless
// committed. Every failure is a harvo::Error of kind `database` carrying SQLite's own message (or
// `no_rows` for a read that expects a row and finds none).
//
// A connection is used by one thread at a time (the caller's mutex guards it); it is opened
// without SQLite's own serialisation.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "error.hpp"
#include "expected.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace harvo::db {

template <class T>
using Result = Expected<T, Error>;

struct StatementCache;

// A prepared statement on loan from its connection's cache. Binding, stepping and reading
// columns happen here; when it goes out of scope it is reset, its bindings cleared, and it goes
// back to the cache. It must not outlive the connection's use (the connection may be closed
// first; the statement is then simply finalised).
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in ?1..?N.
  Result<void> bind(int index, std::int64_t v);
  Result<void> bind(int index, std::int32_t v) { return bind(index, static_cast<std::int64_t>(v)); }
  Result<void> bind(int index, std::uint32_t v) { return bind(index, static_cast<std::int64_t>(v)); }
  Result<void> bind(int index, bool v) { return bind(index, static_cast<std::int64_t>(v ? 1 : 0)); }
  Result<void> bind(int index, double v);
  Result<void> bind(int index, std::string_view v);
  Result<void> bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
  Result<void> bind(int index, const char* v) { return bind(index, std::string_view(v)); }
  Result<void> bind(int index, std::nullptr_t);
  template <class T>
  Result<void> bind(int index, const std::optional<T>& v) {
    if (!v) return bind(index, nullptr);
    return bind(index, *v);
  }

  // Binds the values to ?1, ?2, ... in order.
  template <class... A>
  Result<void> bind_all(const A&... args) {
    int index = 0;
    Result<void> r;
    (void)((r = bind(++index, args)).has_value() && ...);
    return r;
  }

  // One step: true when a row is ready to be read, false when the statement is done.
  Result<bool> step();
  // Steps until done (for writes); the number of rows the statement changed.
  Result<std::int64_t> run();
  // Back to the start, bindings kept.
  void reset();

  // Columns of the current row, numbered from 0.
  enum class ColumnType { integer, real, text, blob, null };
  int column_count() const;
  ColumnType column_type(int col) const;
  bool is_null(int col) const;
  std::int64_t int64(int col) const;
  double real(int col) const;
  std::string text(int col) const;
  // Typed access: int64_t, int32_t, bool, double, std::string, or std::optional of one of them
  // (null reads as empty).
  template <class T>
  T get(int col) const;

  std::string_view sql() const;
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, std::string key, std::weak_ptr<StatementCache> cache)
      : stmt_(stmt), key_(std::move(key)), cache_(std::move(cache)) {}
  Error error() const;
  void give_back();

  sqlite3_stmt* stmt_ = nullptr;
  std::string key_;
  std::weak_ptr<StatementCache> cache_;
};

template <>
inline std::int64_t Statement::get<std::int64_t>(int col) const { return int64(col); }
template <>
inline std::int32_t Statement::get<std::int32_t>(int col) const { return static_cast<std::int32_t>(int64(col)); }
template <>
inline bool Statement::get<bool>(int col) const { return int64(col) != 0; }
template <>
inline double Statement::get<double>(int col) const { return real(col); }
template <>
inline std::string Statement::get<std::string>(int col) const { return text(col); }
template <>
inline std::optional<std::int64_t> Statement::get<std::optional<std::int64_t>>(int col) const {
  return is_null(col) ? std::nullopt : std::optional(int64(col));
}
template <>
inline std::optional<std::int32_t> Statement::get<std::optional<std::int32_t>>(int col) const {
  return is_null(col) ? std::nullopt : std::optional(get<std::int32_t>(col));
}
template <>
inline std::optional<bool> Statement::get<std::optional<bool>>(int col) const {
  return is_null(col) ? std::nullopt : std::optional(get<bool>(col));
}
template <>
inline std::optional<double> Statement::get<std::optional<double>>(int col) const {
  return is_null(col) ? std::nullopt : std::optional(real(col));
}
template <>
inline std::optional<std::string> Statement::get<std::optional<std::string>>(int col) const {
  return is_null(col) ? std::nullopt : std::optional(text(col));
}

class Transaction;

// How long a connection waits for a file that another one holds before it answers "busy".
inline constexpr int kBusyTimeoutMs = 5000;

// How a file is opened. Names are always plain file names: a name that looks like an SQLite URI
// ("file:...") is a file of that name, never a set of options.
enum class OpenMode {
  read_write_create,
  read_write,  // an existing file only
  read_only,
  // The main file alone, read as it lies: a log or journal beside it is neither read nor
  // touched, no lock is taken and nothing is written. Only for looking at a file that no
  // connection has open.
  read_only_file_alone,
};

// One open SQLite connection. Move-only; closes on destruction.
class Connection {
 public:
  Connection() = default;
  // Takes ownership of an open handle.
  explicit Connection(sqlite3* handle);
  Connection(Connection&& o) noexcept
      : handle_(std::exchange(o.handle_, nullptr)), cache_(std::move(o.cache_)) {}
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens a database file with the common settings: no library-side serialisation, a busy
  // timeout of 5 s, a cache of 16 prepared statements, and SQLite's defences for files from
  // elsewhere (defensive on, the schema untrusted). No pragmas are set here.
  static Result<Connection> open(const std::filesystem::path& path, OpenMode mode = OpenMode::read_write_create);
  // A fresh private database in memory with the same settings.
  static Result<Connection> open_memory();
  // The same, on which files are attached by their URI only (`file_uri`), so that each is opened
  // as its URI says: a chosen file read-only, say, beside a store of ours written.
  static Result<Connection> open_memory_attaching();

  sqlite3* handle() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Runs a batch of statements that take no parameters (scripts, pragmas).
  Result<void> exec(std::string_view sql);

  // A prepared statement from the cache (or newly prepared). One SQL text may be on loan more
  // than once at a time; each loan gets its own statement.
  Result<Statement> prepare(std::string_view sql);

  // Prepares, binds the values to ?1..?N and runs to completion; the number of rows changed.
  template <class... A>
  Result<std::int64_t> execute(std::string_view sql, const A&... args) {
    auto st = prepare(sql);
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind_all(args...); !b) return std::unexpected(b.error());
    return st->run();
  }

  // The first column of the first row, as T (see Statement::get). No row: Error::no_rows().
  template <class T, class... A>
  Result<T> query_value(std::string_view sql, const A&... args) {
    auto row = query_optional<T>(sql, args...);
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(Error::no_rows());
    return std::move(**row);
  }

  // The first column of the first row, or nothing when there is no row.
  template <class T, class... A>
  Result<std::optional<T>> query_optional(std::string_view sql, const A&... args) {
    auto st = prepare(sql);
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind_all(args...); !b) return std::unexpected(b.error());
    auto has = st->step();
    if (!has) return std::unexpected(has.error());
    if (!*has) return std::optional<T>();
    return std::optional<T>(st->get<T>(0));
  }

  // Every row, each turned into a value by `map(const Statement&)`.
  template <class Map, class... A>
  auto query_list(std::string_view sql, Map map, const A&... args)
      -> Result<std::vector<std::invoke_result_t<Map, const Statement&>>> {
    using Item = std::invoke_result_t<Map, const Statement&>;
    std::vector<Item> out;
    auto st = prepare(sql);
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind_all(args...); !b) return std::unexpected(b.error());
    for (;;) {
      auto has = st->step();
      if (!has) return std::unexpected(has.error());
      if (!*has) break;
      out.push_back(map(std::as_const(*st)));
    }
    return out;
  }

  // The one way a write of more than one statement begins: "BEGIN IMMEDIATE", so the write lock
  // is taken before anything is read and waited for as long as any lone write waits. A transaction
  // that read first holds a view of the file that SQLite cannot upgrade by waiting: it would be
  // refused at once while another program writes. Reads need none and take none. The guard rolls
  // back on destruction unless committed.
  Result<Transaction> transaction();

  // From now on every write to the connection's databases is refused (SQLite's query-only mode)
  // and answered with `why` in place of SQLite's words: for a store shown as it lies, which nothing
  // may change. Reads go on as before.
  Result<void> refuse_writes(Error why);
  // Why the connection's writes are refused; nothing while they are not.
  std::optional<Error> write_refusal() const;
  // From now on each commit that writes the main database first asks `check`: an error it answers
  // turns the commit into a rollback, and is what the statement that committed answers. Asked once
  // a write, never for a read, nor for a write of the temporary database alone. One check a
  // connection: another replaces it.
  Result<void> check_before_commit(std::function<std::optional<Error>()> check);
  // Writes a compact copy of the main database into the new file `path` (VACUUM INTO), on a
  // connection that refuses writes too: the copy changes nothing of what it copies.
  Result<void> vacuum_into(const std::string& path);

  std::int64_t last_insert_rowid() const;
  std::int64_t changes() const;
  // The file of the main database as SQLite reports it; nothing for an in-memory database.
  std::optional<std::string> filename() const;
  // Whether a transaction is open on the connection.
  bool in_transaction() const;

  // The error SQLite last reported on this connection.
  Error last_error() const;
  // The system's error number of the last call on the main file or its log that failed; 0 when
  // none has. SQLite turns a disk's failed read inside a check into a finding of damage, so a
  // finding is only the file's when this is 0.
  int last_file_errno() const;

 private:
  sqlite3* handle_ = nullptr;
  std::shared_ptr<StatementCache> cache_;
};

// A transaction on one connection: rolled back on destruction unless commit() succeeded.
class Transaction {
 public:
  Transaction(Transaction&& o) noexcept : conn_(std::exchange(o.conn_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  Result<void> commit();
  // Rolls back now; failures are ignored.
  void rollback();

  Connection& connection() { return *conn_; }

 private:
  friend class Connection;
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_ = nullptr;
};

// The file as a URI with SQLite's `options` ("mode=ro", say). Every byte of the path but the
// plainest is escaped, so no character of it is read as part of the URI's syntax.
std::string file_uri(const std::filesystem::path& path, std::string_view options);

// The version of the SQLite library compiled into the program, e.g. "3.52.0".
std::string sqlite_version();

}  // namespace harvo::db
