/*
 * Builds the full command table by letting each group append its rows to one vector in turn, so
 * the order of the rows follows the order of these calls.
 */
#include "commands/command_table.hpp"

namespace harvo::commands {

std::vector<Command> command_table() {
  std::vector<Command> table;
  add_trouble_commands(table);
  add_backup_commands(table);
  add_profile_commands(table);
  add_manual_commands(table);
  add_month_commands(table);
  add_store_commands(table);
  add_conditions_commands(table);
  add_company_commands(table);
  add_company_dispatch_commands(table);
  add_output_commands(table);
  add_company_output_commands(table);
  add_cost_commands(table);
  add_legal_commands(table);
  add_plan_commands(table);
  add_make_commands(table);
  add_candidate_commands(table);
  add_update_commands(table);
  return table;
}

}  // namespace harvo::commands
