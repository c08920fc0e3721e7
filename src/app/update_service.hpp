#pragma once

#include "commands/catch_all.hpp"
#include "platform/background_tasks.hpp"
#include "update/updater.hpp"

namespace harvo::app {

// The updater settings this program installs at start: the release server and key of the
// program's configuration (the window test's probe build points them at a closed local port,
// so it never reaches the release server).
update::UpdaterSettings updater_settings();

// The page's own update check: runs the manifest check as one of `tasks` and answers from there
// with the JSON of the newer release ({"version", "notes", "pub_date"}), null for none, or the
// failure; anything the check throws is answered as a command's would be.
void check_for_update(platform::BackgroundTasks& tasks, const update::UpdaterSettings* settings,
                      commands::Responder answer);

}  // namespace harvo::app
