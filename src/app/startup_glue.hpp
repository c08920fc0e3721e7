#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "commands/services.hpp"
#include "expected.hpp"
#include "startup/startup.hpp"

namespace harvo::app {

// The managed values the start-up step registered, kept for the whole run.
using StartedState = startup::Started;

// The data folder: the user's XDG data folder joined with the application identifier; an empty
// path when the system knows no data folder.
std::filesystem::path data_folder(const std::string& identifier);

// Runs the start-up step on the data folder. The error text ends the program.
Expected<std::unique_ptr<StartedState>, std::string> run_startup(const std::filesystem::path& data_dir);

// Points the command services at the registered values and at the host's services.
commands::Services services_of(StartedState& state, platform::App& host, platform::BackgroundTasks& tasks);

}  // namespace harvo::app
