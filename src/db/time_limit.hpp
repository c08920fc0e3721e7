#pragma once

// A limit on the time that work on a file from elsewhere may take. Such a file can be built to
// keep SQLite busy without end (a view that recurses for ever, say), or be held by another
// program that writes it; commands run one at a time, so waiting on it would hold every command
// behind it.

#include <chrono>

#include "db/connection.hpp"

namespace harvo::db {

class Deadline {
 public:
  static Deadline after(std::chrono::milliseconds span) { return Deadline(std::chrono::steady_clock::now() + span); }
  bool passed() const { return std::chrono::steady_clock::now() >= at_; }

 private:
  explicit Deadline(std::chrono::steady_clock::time_point at) : at_(at) {}
  std::chrono::steady_clock::time_point at_;
};

// From now on every statement of `conn` stops with SQLITE_INTERRUPT once `deadline` has passed,
// and a file that another connection holds is tried again until then. `deadline` must outlive
// the connection's use.
void bound_by(Connection& conn, const Deadline& deadline);

// Takes the limit off again: SQLite's own busy timeout of the connection is back, and nothing of
// it refers to the deadline any more.
void unbound(Connection& conn);

}  // namespace harvo::db
