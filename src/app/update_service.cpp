// Built into each program separately (not into the shared shell objects), so the window test's
// probe can carry its own release address.

#include "app/update_service.hpp"

#include "commands/catch_all.hpp"
#include "json/write.hpp"

namespace harvo::app {

update::UpdaterSettings updater_settings() {
  update::UpdaterSettings s = update::program_updater_settings();
#ifdef HARVO_PROBE_UPDATES
  // Points the probe at the closed local port, so its check fails to connect; allow_loopback_http
  // lets this plain-http address through.
  s.endpoint = "http://127.0.0.1:9/shift-harvo/u1/latest.json";
  s.allow_loopback_http = true;
#endif
  return s;
}

void check_for_update(platform::BackgroundTasks& tasks, const update::UpdaterSettings* settings,
                      commands::Responder answer) {
  // Without settings the failure is answered at once on the calling thread, and no task is
  // started.
  if (!settings) return answer(std::unexpected("the updater is not installed"));
  commands::start_guarded_task(
      tasks, "update check",
      [settings = *settings](std::stop_token stop) -> commands::Reply {
        auto updater = update::Updater::make(settings);
        if (!updater) return std::unexpected(updater.error());
        auto release = updater->check(stop);
        if (!release) return std::unexpected(release.error());
        // No newer release is answered as the JSON text null, not as a failure.
        if (!*release) return std::string("null");
        json::Writer w;
        w.begin_object();
        w.key("version").value((*release)->version);
        w.key("notes").value((*release)->notes);
        w.key("pub_date").value((*release)->pub_date);
        w.end_object();
        return w.take();
      },
      std::move(answer));
}

}  // namespace harvo::app
