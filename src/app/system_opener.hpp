#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/app.hpp"

namespace harvo::app {

// Whether a link from the page may be handed to the system: only web, mail and phone links.
bool is_openable_link(const std::string& uri);

// Opens a link with the system's default program (GIO). Links other than web, mail and phone
// links are refused.
std::expected<void, std::string> open_link(const std::string& uri);

// The shell's services for command bodies: the system's default programs through GIO, and the
// folder of the running program.
class SystemOpener : public platform::App {
 public:
  // An absolute path opens the file; anything else must be a link that is_openable_link accepts.
  std::expected<void, std::string> open_with_system(const std::string& target) override;
  std::filesystem::path program_dir() const override;
};

}  // namespace harvo::app
