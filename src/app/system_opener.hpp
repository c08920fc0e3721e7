#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "expected.hpp"
#include "platform/app.hpp"
#include "update/updater.hpp"

namespace harvo::app {

// Whether a link from the page may be handed to the system: only web, mail and phone links.
bool is_openable_link(const std::string& uri);

// Opens a link with the system's default program (GIO). Links other than web, mail and phone
// links are refused.
Expected<void, std::string> open_link(const std::string& uri);

// The shell's services for command bodies: the system's default programs through GIO, the
// folder of the running program, and the updater service installed at start.
class SystemOpener : public platform::App {
 public:
  // An absolute path opens the file; anything else must be a link that is_openable_link accepts.
  Expected<void, std::string> open_with_system(const std::string& target) override;
  std::filesystem::path program_dir() const override;
  const update::UpdaterSettings* updater_settings() const override { return updater_ ? &*updater_ : nullptr; }

  // Installs the updater service; until then there is none.
  void install_updater(update::UpdaterSettings settings) { updater_ = std::move(settings); }

 private:
  std::optional<update::UpdaterSettings> updater_;
};

}  // namespace harvo::app
