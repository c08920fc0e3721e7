/*
 * Declares the table of every command the page can call, together with the function of each group
 * of commands that fills it.
 */
#pragma once

#include <vector>

#include "commands/dispatcher.hpp"

namespace harvo::commands {

// Every command the page can call. Each group of commands contributes its rows.
std::vector<Command> command_table();

// Each group's function receives the one shared table; command_table starts from an empty vector
// and calls these functions in the order they are declared here.
void add_trouble_commands(std::vector<Command>& table);
void add_backup_commands(std::vector<Command>& table);
void add_profile_commands(std::vector<Command>& table);
void add_manual_commands(std::vector<Command>& table);
void add_month_commands(std::vector<Command>& table);
void add_store_commands(std::vector<Command>& table);
void add_conditions_commands(std::vector<Command>& table);
void add_company_commands(std::vector<Command>& table);
void add_company_dispatch_commands(std::vector<Command>& table);
void add_output_commands(std::vector<Command>& table);
void add_company_output_commands(std::vector<Command>& table);
void add_cost_commands(std::vector<Command>& table);
void add_legal_commands(std::vector<Command>& table);
void add_plan_commands(std::vector<Command>& table);
void add_make_commands(std::vector<Command>& table);
void add_candidate_commands(std::vector<Command>& table);
void add_update_commands(std::vector<Command>& table);

}  // namespace harvo::commands
