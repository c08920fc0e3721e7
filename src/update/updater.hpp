#pragma once

// The program's updater: reads the signed release manifest, tells whether it names a newer
// version, downloads that release's package, checks its signature over the exact downloaded bytes
// and only then installs it in place of the program folder, and starts the program anew.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "expected.hpp"
#include "update/minisign.hpp"

namespace harvo::update {

// What the host installs at start: where releases come from and how the program is started anew.
struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;  // base64 of a minisign public key file
  std::string current_version;
  std::string platform;
  std::filesystem::path program_dir;
  std::string program_file;  // the program's file name inside program_dir
  std::chrono::milliseconds check_timeout{5000};
  std::chrono::milliseconds download_timeout{std::chrono::minutes(10)};
  std::size_t max_package_bytes = std::size_t{1} << 30;
  // Plain HTTP to 127.0.0.1, for tests' local servers only.
  bool allow_loopback_http = false;
  // Starts the installed program in place of this process; returns only when that failed.
  std::function<void(const std::filesystem::path& program)> restart;
};

// The settings the program itself runs with: the fixed endpoint and key, the running program's
// folder and a restart that re-executes the installed program.
UpdaterSettings program_updater_settings();

struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
};

// A manifest's release for `platform`, or why the manifest cannot be used.
Expected<Release, std::string> read_manifest(std::string_view text, std::string_view platform);

class Updater {
 public:
  // Fails when the settings cannot work (no endpoint, an unusable key).
  static Expected<Updater, std::string> make(UpdaterSettings settings);

  // The newer release, nothing when the manifest names none, or why the check failed. A stop
  // asked for on `stop` ends the check as a failure.
  Expected<std::optional<Release>, std::string> check(std::stop_token stop) const;

  // Downloads, verifies and installs. The program folder is unchanged on any failure. A stop ends
  // the download as a failure; an installation that has begun is finished.
  Expected<void, std::string> download_and_install(const Release& release, std::stop_token stop) const;

  // Starts the installed program; returns only when that failed.
  void restart() const;

  const UpdaterSettings& settings() const { return settings_; }

 private:
  Updater(UpdaterSettings settings, PublicKey key) : settings_(std::move(settings)), key_(key) {}
  UpdaterSettings settings_;
  PublicKey key_;
};

}  // namespace harvo::update
