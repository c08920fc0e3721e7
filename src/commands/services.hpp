#pragma once

#include "platform/app.hpp"
#include "platform/background_tasks.hpp"
#include "startup/app_state.hpp"

namespace harvo::commands {

// The values the host registered for the commands. A null pointer is a value that is not
// registered; the dispatcher rejects a command that needs it.
struct Services {
  startup::Db* db = nullptr;
  startup::DataDir* data_dir = nullptr;
  startup::StartupTrouble* trouble = nullptr;
  platform::App* app = nullptr;
  // Where a command that runs beside the others (apply_update) starts its work; the host keeps it
  // until that work has ended.
  platform::BackgroundTasks* tasks = nullptr;
};

}  // namespace harvo::commands
