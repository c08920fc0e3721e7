// Benchmarks of the planners and the output; each measure prints its own report.
#include <cstdio>
#include <string_view>

#include "db/connection.hpp"

void run_output_bench();
void run_store_lists_bench();
void run_legal_bench();
void run_planning_bench();
void run_planner_bench();
void run_company_bench();
void run_company_command_bench();
void run_copies_bench();
void run_company_copies_bench();
void run_company_history_bench();
void run_documents_bench();
void run_saves_bench();

// With a name (output, lists, legal, planning, planners, company, copies, company-copies,
// company-history, documents, saves) only that measure runs.
int main(int argc, char** argv) {
  std::printf("harvo bench (SQLite %s)\n", harvo::db::sqlite_version().c_str());
  const std::string_view only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "output") run_output_bench();
  if (only.empty() || only == "lists") run_store_lists_bench();
  if (only.empty() || only == "legal") run_legal_bench();
  if (only.empty() || only == "planning") run_planning_bench();
  if (only.empty() || only == "planners") run_planner_bench();
  if (only.empty() || only == "company") run_company_bench();
  if (only.empty() || only == "company") run_company_command_bench();
  if (only.empty() || only == "copies") run_copies_bench();
  if (only.empty() || only == "company-copies") run_company_copies_bench();
  if (only.empty() || only == "company-history") run_company_history_bench();
  if (only.empty() || only == "documents") run_documents_bench();
  if (only.empty() || only == "saves") run_saves_bench();
  return 0;
}
