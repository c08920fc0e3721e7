#pragma once

#include <expected>
#include <string>

struct sqlite3;

namespace harvo::db {

// One open SQLite connection. Move-only; closes on destruction.
class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  Connection(Connection&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  sqlite3* handle_ = nullptr;
};

// The version of the SQLite library compiled into the program, e.g. "3.52.0".
std::string sqlite_version();

}  // namespace harvo::db
