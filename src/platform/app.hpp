#pragma once

#include <filesystem>
#include <string>

#include "expected.hpp"

namespace harvo::update {
struct UpdaterSettings;
}

namespace harvo::platform {

// What command bodies may ask of the host program: the shell gives the real services, the test
// server and tests give their own.
class App {
 public:
  virtual ~App() = default;
  // Opens a file or a link with the system's default program.
  virtual Expected<void, std::string> open_with_system(const std::string& target) = 0;
  // The folder that holds the program and the files installed beside it.
  virtual std::filesystem::path program_dir() const = 0;
  // The updater service installed at start, or null when this host has none.
  virtual const update::UpdaterSettings* updater_settings() const { return nullptr; }
};

}  // namespace harvo::platform
