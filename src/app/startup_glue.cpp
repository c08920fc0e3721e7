/*
 * Connects the shell to the start-up step: finds the data folder, runs start-up there, and points
 * the command services at its result.
 */
#include "app/startup_glue.hpp"

#include <glib.h>

namespace harvo::app {

std::filesystem::path data_folder(const std::string& identifier) {
  const char* base = g_get_user_data_dir();
  // An unset or empty base yields an empty path, which run_startup answers with an error.
  if (!base || !*base) return {};
  return std::filesystem::path(base) / identifier;
}

Expected<std::unique_ptr<StartedState>, std::string> run_startup(const std::filesystem::path& data_dir) {
  if (data_dir.empty()) return std::unexpected("the user's data folder is unknown");
  auto started = startup::run_startup(data_dir);
  if (!started) return std::unexpected(std::move(started.error()));
  // Held on the heap so the pointers handed out by services_of stay valid while Shell keeps it.
  return std::make_unique<StartedState>(std::move(*started));
}

// The services hold raw pointers into state, host and tasks, so all three must outlive them.
commands::Services services_of(StartedState& state, platform::App& host, platform::BackgroundTasks& tasks) {
  commands::Services s;
  s.db = state.db.get();
  s.data_dir = &state.data_dir;
  s.trouble = &state.trouble;
  s.app = &host;
  s.tasks = &tasks;
  return s;
}

}  // namespace harvo::app
