#include "db/connection.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

#include "db/held_folder_vfs.hpp"

namespace harvo::db {

namespace {

constexpr std::size_t kCachedStatements = 16;

int last_errno_of(sqlite3_file* file) {
  int err = 0;
  if (!file || !file->pMethods) return 0;
  if (file->pMethods->xFileControl(file, SQLITE_FCNTL_LAST_ERRNO, &err) != SQLITE_OK) return 0;
  return err;
}

int last_file_errno_of(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK) {
    if (const int err = last_errno_of(file)) return err;
  }
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK) return last_errno_of(log);
  return 0;
}

// The system's error number behind a failure SQLite reports with `code`: for an I/O or open
// failure the failed call's. A read that the disk fails while a statement runs is reported as a
// damaged file with no number of its own; only the file (or its log) remembers the disk's answer.
int system_errno_of(sqlite3* db, int code) {
  switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return sqlite3_system_errno(db);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return last_file_errno_of(db);
    default: return 0;
  }
}

// Why a connection refuses writes (Connection::refuse_writes), kept on its handle; `lifted` while a
// copy is made of it, whose own failures are its own.
struct WriteRefusal {
  Error why;
  bool lifted = false;
};
constexpr const char* kWriteRefusal = "harvo-write-refusal";

WriteRefusal* write_refusal_of(sqlite3* db) {
  return db ? static_cast<WriteRefusal*>(sqlite3_get_clientdata(db, kWriteRefusal)) : nullptr;
}

// What a connection asks before each commit of a write (Connection::check_before_commit), kept on
// its handle, with what the last one answered.
struct CommitCheck {
  sqlite3* db;
  std::function<std::optional<Error>()> check;
  std::optional<Error> refused;
  bool unanswered = false;  // the check threw (out of memory): the commit was refused all the same
};
constexpr const char* kCommitCheck = "harvo-commit-check";

CommitCheck* commit_check_of(sqlite3* db) {
  return db ? static_cast<CommitCheck*>(sqlite3_get_clientdata(db, kCommitCheck)) : nullptr;
}

// SQLite's commit hook: a non-zero answer turns the commit into a rollback.
int check_commit(void* data) {
  auto* kept = static_cast<CommitCheck*>(data);
  kept->refused.reset();
  kept->unanswered = false;
  // A write to the temporary database alone changes nothing of the file.
  if (sqlite3_txn_state(kept->db, "main") != SQLITE_TXN_WRITE) return 0;
  // Nothing may be thrown through SQLite's own frames.
  try {
    kept->refused = kept->check();
  } catch (...) {
    kept->unanswered = true;
    return 1;
  }
  return kept->refused ? 1 : 0;
}

// `code` may be an extended one: the error keeps its primary code. A write refused on a connection
// that refuses writes is answered with why, whatever statement tried it, and so is a commit that the
// connection's check refused.
Error failure(sqlite3* db, int code, std::string message) {
  if ((code & 0xff) == SQLITE_READONLY) {
    if (const WriteRefusal* refusal = write_refusal_of(db); refusal && !refusal->lifted) return refusal->why;
  }
  if (const CommitCheck* kept = code == SQLITE_CONSTRAINT_COMMITHOOK ? commit_check_of(db) : nullptr) {
    if (kept->refused) return *kept->refused;
    if (kept->unanswered) return Error::database("the commit's check could not be asked");
  }
  Error e = Error::database(std::move(message), code & 0xff);
  e.sys_errno = system_errno_of(db, code);
  return e;
}

Error error_of(sqlite3* db, int rc) {
  if (db) return failure(db, sqlite3_errcode(db), sqlite3_errmsg(db));
  return Error::database(sqlite3_errstr(rc), rc & 0xff);
}

}  // namespace

// Statements not on loan, most recently returned last. Finalised when the connection closes.
struct StatementCache {
  struct Entry {
    std::string sql;
    sqlite3_stmt* stmt;
  };
  std::vector<Entry> idle;

  ~StatementCache() { clear(); }

  void clear() {
    for (auto& e : idle) sqlite3_finalize(e.stmt);
    idle.clear();
  }

  sqlite3_stmt* take(std::string_view sql) {
    // Newest first: a statement just given back is the likeliest to be asked for again.
    for (auto it = idle.rbegin(); it != idle.rend(); ++it) {
      if (it->sql == sql) {
        sqlite3_stmt* s = it->stmt;
        idle.erase(std::next(it).base());
        return s;
      }
    }
    return nullptr;
  }

  void give(std::string sql, sqlite3_stmt* stmt) {
    idle.push_back({std::move(sql), stmt});
    if (idle.size() > kCachedStatements) {
      sqlite3_finalize(idle.front().stmt);
      idle.erase(idle.begin());
    }
  }
};

// ---------------------------------------------------------------- Statement

Statement::Statement(Statement&& o) noexcept
    : stmt_(std::exchange(o.stmt_, nullptr)), key_(std::move(o.key_)), cache_(std::move(o.cache_)) {}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    give_back();
    stmt_ = std::exchange(o.stmt_, nullptr);
    key_ = std::move(o.key_);
    cache_ = std::move(o.cache_);
  }
  return *this;
}

Statement::~Statement() { give_back(); }

void Statement::give_back() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (auto cache = cache_.lock()) {
    cache->give(std::move(key_), stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

Error Statement::error() const { return error_of(sqlite3_db_handle(stmt_), SQLITE_ERROR); }

Result<void> Statement::bind(int index, std::int64_t v) {
  if (sqlite3_bind_int64(stmt_, index, v) != SQLITE_OK) return std::unexpected(error());
  return {};
}

Result<void> Statement::bind(int index, double v) {
  if (sqlite3_bind_double(stmt_, index, v) != SQLITE_OK) return std::unexpected(error());
  return {};
}

Result<void> Statement::bind(int index, std::string_view v) {
  if (sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    return std::unexpected(error());
  }
  return {};
}

Result<void> Statement::bind(int index, std::nullptr_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return std::unexpected(error());
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Error e = error();
  // Leave the statement ready for another run with the same bindings.
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(e));
}

Result<std::int64_t> Statement::run() {
  for (;;) {
    auto has = step();
    if (!has) return std::unexpected(has.error());
    if (!*has) break;
  }
  std::int64_t changed = sqlite3_changes64(sqlite3_db_handle(stmt_));
  sqlite3_reset(stmt_);
  return changed;
}

void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
Statement::ColumnType Statement::column_type(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER: return ColumnType::integer;
    case SQLITE_FLOAT: return ColumnType::real;
    case SQLITE_TEXT: return ColumnType::text;
    case SQLITE_BLOB: return ColumnType::blob;
    default: return ColumnType::null;
  }
}
bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
std::int64_t Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::text(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::string_view Statement::sql() const { return stmt_ ? std::string_view(sqlite3_sql(stmt_)) : std::string_view(); }

// ---------------------------------------------------------------- Connection

Connection::Connection(sqlite3* handle) : handle_(handle), cache_(std::make_shared<StatementCache>()) {}

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    cache_.reset();
    if (handle_) sqlite3_close_v2(handle_);
    handle_ = std::exchange(o.handle_, nullptr);
    cache_ = std::move(o.cache_);
  }
  return *this;
}

Connection::~Connection() {
  // Cached statements first, so the close can finish at once; statements still on loan keep
  // the handle alive until they are finalised (sqlite3_close_v2).
  cache_.reset();
  if (handle_) sqlite3_close_v2(handle_);
}

namespace {

// Sets one on/off option of the connection and reads back that it holds.
Result<void> set_option(sqlite3* db, int option, int on) {
  int now = -1;
  const int rc = sqlite3_db_config(db, option, on, &now);
  // The call sets no message of the connection's own, so the code's text is the one to give.
  if (rc != SQLITE_OK) return std::unexpected(Error::database(sqlite3_errstr(rc)));
  if (now != on) return std::unexpected(Error::database("a database option could not be set"));
  return {};
}

// SQLite opens files by name, and a name in a shared folder can be swapped at any moment for a
// FIFO, whose open waits for a writer that may never come, holding the command and every command
// behind it. Every open SQLite makes goes through here: it cannot wait, a FIFO is refused as a
// missing file would be, and a terminal never becomes the program's. What was opened behaves as
// SQLite expects once it is known to be no FIFO.
int open_without_waiting(const char* path, int flags, int mode) {
  const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return fd;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) {
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) (void)::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);  // regular files ignore the flag anyway
  }
  return fd;
}

// Once, before the first connection: SQLite reads its system calls from a table shared by every
// connection of the process, and the layer that keeps a held folder's names as given
// (held_folder_vfs.hpp) runs on the unix layer, with those calls.
void prepare_file_layer() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* unix = sqlite3_vfs_find("unix");
    if (!unix) return;
    if (unix->iVersion >= 3 && unix->xSetSystemCall) {
      (void)unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(&open_without_waiting));
    }
    use_held_folder_names(unix);
  });
}

Result<Connection> open_with(const char* name, int flags) {
  prepare_file_layer();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name, &raw, flags, nullptr);
  Connection conn(raw);  // owns the handle even when the open failed
  if (rc != SQLITE_OK) return std::unexpected(error_of(raw, rc));
  // Any file opened may have been handed over from elsewhere: no SQL may corrupt it on purpose
  // (a writable schema, say), and what its schema holds (triggers, views, defaults) may call no
  // function that is not harmless wherever it runs.
  if (auto r = set_option(raw, SQLITE_DBCONFIG_DEFENSIVE, 1); !r) return std::unexpected(r.error());
  if (auto r = set_option(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0); !r) return std::unexpected(r.error());
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  sqlite3_extended_result_codes(raw, 1);
  return conn;
}

}  // namespace

std::string file_uri(const std::filesystem::path& path, std::string_view options) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) full = path;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : full.string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri + "?" + std::string(options);
}

Result<Connection> Connection::open(const std::filesystem::path& path, OpenMode mode) {
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case OpenMode::read_write_create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::read_write: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::read_only: flags |= SQLITE_OPEN_READONLY; break;
    case OpenMode::read_only_file_alone: flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI; break;
  }
  std::string name = path.string();
  // SQLite reads ":memory:" and "" as private databases, and a NUL would cut the name short; a
  // file path never means any of these.
  if (name.empty() || name.find('\0') != std::string::npos) {
    return std::unexpected(Error::database("unable to open database file"));
  }
  if (mode == OpenMode::read_only_file_alone) return open_with(file_uri(path, "immutable=1").c_str(), flags);
  // Otherwise never SQLITE_OPEN_URI: a chosen path is a file name and nothing else.
  if (name == ":memory:") name = "./:memory:";
  return open_with(name.c_str(), flags);
}

Result<Connection> Connection::open_memory() {
  return open_with(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_memory_attaching() {
  return open_with(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI);
}

Result<void> Connection::exec(std::string_view sql) {
  if (!handle_) return std::unexpected(Error::database("no open database"));
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    Error e = failure(handle_, rc, message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return std::unexpected(std::move(e));
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  if (!handle_) return std::unexpected(Error::database("no open database"));
  if (sqlite3_stmt* cached = cache_->take(sql)) return Statement(cached, std::string(sql), cache_);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              &tail);
  if (rc != SQLITE_OK) return std::unexpected(error_of(handle_, rc));
  if (!stmt) return std::unexpected(Error::database("not an SQL statement"));
  // One statement per text: anything after it would be silently dropped.
  std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    sqlite3_finalize(stmt);
    return std::unexpected(Error::database("more than one SQL statement in a prepared text"));
  }
  return Statement(stmt, std::string(sql), cache_);
}

Result<Transaction> Connection::transaction() {
  if (auto r = exec("BEGIN IMMEDIATE"); !r) return std::unexpected(r.error());
  return Transaction(this);
}

Result<void> Connection::refuse_writes(Error why) {
  if (!handle_) return std::unexpected(Error::database("no open database"));
  // Why first: from the moment the mode holds, a refused write answers it.
  auto kept = std::make_unique<WriteRefusal>(WriteRefusal{std::move(why)});
  const int rc = sqlite3_set_clientdata(handle_, kWriteRefusal, kept.get(),
                                        [](void* p) { delete static_cast<WriteRefusal*>(p); });
  if (rc != SQLITE_OK) return std::unexpected(Error::database(sqlite3_errstr(rc), rc));
  (void)kept.release();  // the connection owns it now
  return exec("PRAGMA query_only = 1");
}

Result<void> Connection::check_before_commit(std::function<std::optional<Error>()> check) {
  if (!handle_) return std::unexpected(Error::database("no open database"));
  // The connection owns it from here, and deletes it itself where it cannot keep it (no memory).
  auto* kept = new CommitCheck{handle_, std::move(check), std::nullopt};
  const int rc =
      sqlite3_set_clientdata(handle_, kCommitCheck, kept, [](void* p) { delete static_cast<CommitCheck*>(p); });
  if (rc != SQLITE_OK) return std::unexpected(Error::database(sqlite3_errstr(rc), rc));
  (void)sqlite3_commit_hook(handle_, check_commit, kept);  // the check it replaces, if any, is gone
  return {};
}

std::optional<Error> Connection::write_refusal() const {
  const WriteRefusal* refusal = write_refusal_of(handle_);
  if (!refusal) return std::nullopt;
  return refusal->why;
}

Result<void> Connection::vacuum_into(const std::string& path) {
  WriteRefusal* refusal = write_refusal_of(handle_);
  // SQLite's query-only mode refuses VACUUM INTO too, though it writes only the copy: lifted for
  // it alone, and set again whatever it answered.
  if (refusal) {
    if (auto r = exec("PRAGMA query_only = 0"); !r) return r;
    refusal->lifted = true;
  }
  auto copied = execute("VACUUM INTO ?1", path);
  if (refusal) {
    refusal->lifted = false;
    if (auto r = exec("PRAGMA query_only = 1"); !r) return r;
  }
  if (!copied) return std::unexpected(copied.error());
  return {};
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }
std::int64_t Connection::changes() const { return sqlite3_changes64(handle_); }
bool Connection::in_transaction() const { return handle_ && sqlite3_get_autocommit(handle_) == 0; }
Error Connection::last_error() const { return error_of(handle_, SQLITE_ERROR); }
int Connection::last_file_errno() const { return handle_ ? last_file_errno_of(handle_) : 0; }

std::optional<std::string> Connection::filename() const {
  if (!handle_) return std::nullopt;
  const char* name = sqlite3_db_filename(handle_, "main");
  if (!name || !*name) return std::nullopt;
  return std::string(name);
}

// ---------------------------------------------------------------- Transaction

Transaction::~Transaction() { rollback(); }

Result<void> Transaction::commit() {
  if (!conn_) return std::unexpected(Error::database("transaction already finished"));
  auto r = conn_->exec("COMMIT");
  if (!r) return r;  // still open: the destructor rolls it back
  conn_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (!conn_) return;
  // Also run by the destructor, where no caller is left to hear that the rollback failed.
  if (conn_->in_transaction()) (void)conn_->exec("ROLLBACK");
  conn_ = nullptr;
}

std::string sqlite_version() { return sqlite3_libversion(); }

}  // namespace harvo::db
