#pragma once

// SQLite reads and parses a file's whole schema when the first statement that needs it is
// prepared, and loads it anew whenever another program changed it; parsing is no work of the
// virtual machine that a time limit could stop, but reading each row of the schema is. While a
// SchemaBudget lives, statements on a file's connection may do only a small budget of that work
// (a store of ours has some 40 rows there, which SQLite reads in about 300 instructions; the budget
// allows some hundreds of rows, and with the statement length a store of ours needs, the parse of
// all of them costs at most a few megabytes), and stop at the time limit too. So a schema built to
// cost time or memory is refused at once.

#include "db/connection.hpp"
#include "db/time_limit.hpp"

namespace harvo::db {

class SchemaBudget {
 public:
  // The connection is bound by `bounds` before and after: a lock another program holds is waited
  // for as they allow all the while.
  SchemaBudget(Connection& conn, const WorkBounds& bounds);
  ~SchemaBudget();
  SchemaBudget(const SchemaBudget&) = delete;
  SchemaBudget& operator=(const SchemaBudget&) = delete;

 private:
  static int stop_past_budget(void* context);

  Connection& conn_;
  const WorkBounds& bounds_;
  int looks_left_;
};

}  // namespace harvo::db
