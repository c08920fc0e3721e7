/*
 * Registers the update commands: reading the update state, switching the update check on or off,
 * recording the outcome of a check, and applying an update. The first three are bound functions
 * that hold the Db mutex for the whole call and read or write app settings in the store.
 * apply_update is registered with no bound function. Its request goes to apply_update_task
 * instead, which starts a background task and answers later through the responder.
 */
#include <mutex>
#include <optional>
#include <string>

#include "commands/catch_all.hpp"
#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "db/app_settings.hpp"
#include "error_text.hpp"
#include "program_config.hpp"
#include "update/apply_update.hpp"
#include "update/update_state.hpp"

namespace harvo::commands {
namespace {

Outcome<update::UpdateState> update_state(startup::Db& db, platform::App& app) {
  std::lock_guard lock(db.mutex);
  return user_result(update::compute_update_state(db.conn, config::kVersion, update::today_local_date(),
                                                  update::program_folder(app)));
}

Outcome<void> set_update_check(startup::Db& db, bool on) {
  std::lock_guard lock(db.mutex);
  if (auto r = db::set_app_setting(db.conn, "update_check", on ? "on" : "off"); !r) {
    return std::unexpected(user_error_text(r.error()));
  }
  return {};
}

// Both settings are written inside one transaction, and the commit comes only after both writes
// succeed. A check that found nothing stores an empty text, not a missing key.
Outcome<void> update_checked(startup::Db& db, const std::optional<std::string>& found) {
  std::lock_guard lock(db.mutex);
  auto tx = db.conn.transaction();
  if (!tx) return std::unexpected(user_error_text(tx.error()));
  if (auto r = db::set_app_setting(db.conn, "update_last_checked", update::today_local_date()); !r) {
    return std::unexpected(user_error_text(r.error()));
  }
  if (auto r = db::set_app_setting(db.conn, "update_found", found.value_or("")); !r) {
    return std::unexpected(user_error_text(r.error()));
  }
  return user_result(tx->commit());
}

// Runs beside the other commands on a task of the host's; it reaches the store only through Db's
// lock, and the host waits for it before the store and the app go away.
void apply_update_task(const Request& request, Responder respond) {
  platform::App* app = request.services.app;
  startup::Db* db = request.services.db;
  platform::BackgroundTasks* tasks = request.services.tasks;
  // Each service is checked before the task starts, so the task can dereference app and db without
  // checking them again. A missing service answers at once with an error that names it.
  if (!app) return respond(std::unexpected(state_missing_text("app", request.name)));
  if (!db) return respond(std::unexpected(state_missing_text("state", request.name)));
  if (!tasks) return respond(std::unexpected(state_missing_text("tasks", request.name)));
  // Only the two pointers are captured. The stop token the host supplies is passed on to
  // apply_update, and its JSON text is the reply.
  start_guarded_task(
      *tasks, "command " + std::string(request.name),
      [app, db](std::stop_token stop) -> Reply { return json::to_json_text(update::apply_update(*app, *db, stop)); },
      std::move(respond));
}

}  // namespace

void add_update_commands(std::vector<Command>& table) {
  table.push_back({"update_state", commands::bind(update_state, DbInput{}, AppInput{})});
  table.push_back({"set_update_check", commands::bind(set_update_check, DbInput{}, Arg<bool>{"on"})});
  table.push_back({"update_checked", commands::bind(update_checked, DbInput{}, OptArg<std::string>{"found"})});
  table.push_back({"apply_update", nullptr, apply_update_task});
}

}  // namespace harvo::commands
