#pragma once

// Installing a newer release at the page's request: room on the volume, a copy of the open store
// first, then the updater's check, download and installation, and a restart into the new version.

#include <filesystem>
#include <stop_token>
#include <string>

#include "platform/app.hpp"
#include "startup/app_state.hpp"

namespace harvo::update {

// The schema version written into the name of the copy made before an update.
inline constexpr int kBackupSchemaVersion = 14;

// The folder whose volume must have room: the program's own, or "/" when that is unknown.
std::filesystem::path program_folder(const platform::App& app);

// <store folder>/backup/auto-<stamp>-before-update-v14.hrvbk
std::filesystem::path before_update_copy_path(const std::filesystem::path& store_folder, const std::string& stamp);

// One of "no_space", "backup_failed", "not_ready", "offline", "no_update", "install_failed", or
// "ok" when the new version is installed but this process was not replaced by it (a restart that
// returned, or none because the program is closing). Holds `db`'s lock only for finding the
// store's folder and for the copy, never while the network is used. A stop asked for on `stop`
// (the program is closing) ends a check or download as its failure.
std::string apply_update(platform::App& app, startup::Db& db, std::stop_token stop);

}  // namespace harvo::update
