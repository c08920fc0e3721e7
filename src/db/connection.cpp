#include "db/connection.hpp"

#include <sqlite3.h>

namespace harvo::db {

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    if (handle_) sqlite3_close_v2(handle_);
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

Connection::~Connection() {
  if (handle_) sqlite3_close_v2(handle_);
}

std::string sqlite_version() { return sqlite3_libversion(); }

}  // namespace harvo::db
