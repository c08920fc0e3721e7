// Benchmarks of the planners and the output; each measure prints its own report.
#include <cstdio>

#include "db/connection.hpp"

void run_output_bench();
void run_store_lists_bench();
void run_legal_bench();
void run_planning_bench();

int main() {
  std::printf("harvo bench (SQLite %s)\n", harvo::db::sqlite_version().c_str());
  run_output_bench();
  run_store_lists_bench();
  run_legal_bench();
  run_planning_bench();
  return 0;
}
