#include "commands/command_table.hpp"

namespace harvo::commands {

void add_trouble_commands(std::vector<Command>& table) {
  table.push_back({"startup_trouble",
                   bind([](startup::StartupTrouble& t) -> Outcome<std::optional<std::string>> { return t.trouble; },
                        TroubleInput{})});
}

}  // namespace harvo::commands
