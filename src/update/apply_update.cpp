#include "update/apply_update.hpp"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "db/backups.hpp"
#include "db/open_store.hpp"
#include "update/update_state.hpp"
#include "update/updater.hpp"

namespace harvo::update {

std::filesystem::path program_folder(const platform::App& app) {
  std::filesystem::path dir = app.program_dir();
  return dir.empty() ? std::filesystem::path("/") : dir;
}

std::filesystem::path before_update_copy_path(const std::filesystem::path& store_folder, const std::string& stamp) {
  return db::auto_backup_path(store_folder, stamp + "-before-update-v" + std::to_string(kBackupSchemaVersion));
}

std::string apply_update(platform::App& app, startup::Db& db, std::stop_token stop) {
  if (!has_install_space(program_folder(app))) return "no_space";

  std::filesystem::path store_folder;
  {
    std::lock_guard lock(db.mutex);
    store_folder = startup::open_store_folder(db, db.data_dir);
  }
  {
    std::lock_guard lock(db.mutex);
    // A store shown as it lies is left as it lies, nothing made in its folder: this run changes
    // none of it, and the release that next opens it for writing copies it before it brings it up
    // to date.
    std::filesystem::path path = before_update_copy_path(store_folder, db::backup_stamp_now());
    if (!db.conn.write_refusal()) {
      if (auto copied = db::make_auto_backup_file(db.conn, path); !copied) return "backup_failed";
    }
  }

  const UpdaterSettings* settings = app.updater_settings();
  if (!settings) return "not_ready";
  auto updater = Updater::make(*settings);
  if (!updater) {
    std::fprintf(stderr, "updater not ready: %s\n", updater.error().c_str());
    return "not_ready";
  }
  auto release = updater->check(stop);
  if (!release) {
    std::fprintf(stderr, "update check failed: %s\n", release.error().c_str());
    return "offline";
  }
  if (!*release) return "no_update";
  if (auto installed = updater->download_and_install(**release, stop); !installed) {
    std::fprintf(stderr, "update not installed: %s\n", installed.error().c_str());
    return "install_failed";
  }
  // The user closed the program while it installed: the new version starts next time they do.
  if (stop.stop_requested()) return "ok";
  updater->restart();
  return "ok";
}

}  // namespace harvo::update
