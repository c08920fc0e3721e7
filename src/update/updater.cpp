/*
 * Turns a release manifest into a Release for one platform and drives an update through Updater.
 * make refuses settings whose endpoint, program folder or public key cannot work. check fetches
 * the manifest, capped at 1 MiB, and returns a Release only when its version is newer.
 * download_and_install fetches the package, verifies its signature over those exact bytes and only
 * then installs it. restart hands the installed program's path to the settings' restart function.
 */
#include "update/updater.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "json/parse.hpp"
#include "program_config.hpp"
#include "update/http_fetch.hpp"
#include "update/package_install.hpp"
#include "update/version_order.hpp"

namespace harvo::update {
namespace {

// Returns a pointer into `v` only when the key is present and holds a string, so the pointer is
// valid only while `v` lives.
const std::string* text_member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  return m && m->is_string() ? &m->as_string() : nullptr;
}

void exec_program(const std::filesystem::path& program) {
  std::string path = program.string();
  // execv takes a null-terminated argv of non-const char*, here just the program's own path as
  // argv[0].
  char* argv[] = {path.data(), nullptr};
  ::execv(path.c_str(), argv);
  // execv returns only when it failed, so reaching this line means the restart failed and the
  // caller gets control back.
  std::fprintf(stderr, "update installed, restart failed: %s\n", std::strerror(errno));
}

}  // namespace

UpdaterSettings program_updater_settings() {
  UpdaterSettings s;
  s.endpoint = std::string(config::kUpdateEndpoint);
  s.public_key = std::string(config::kUpdatePublicKey);
  s.current_version = std::string(config::kVersion);
  s.platform = std::string(config::kUpdatePlatform);
  std::error_code ec;
  // Reads the running binary's path from Linux's /proc link; on failure both fields stay empty,
  // and make then refuses the settings.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    s.program_dir = exe.parent_path();
    s.program_file = exe.filename().string();
  }
  s.restart = exec_program;
  return s;
}

Expected<Release, std::string> read_manifest(std::string_view text, std::string_view platform) {
  auto parsed = json::parse(std::string(text));
  if (!parsed) return std::unexpected("the manifest is not JSON: " + parsed.error());
  if (!parsed->is_object()) return std::unexpected("the manifest is not an object");
  Release r;
  const std::string* version = text_member(*parsed, "version");
  // An empty version string is treated the same as a missing one.
  if (!version || version->empty()) return std::unexpected("the manifest names no version");
  r.version = *version;
  if (const std::string* notes = text_member(*parsed, "notes")) r.notes = *notes;
  if (const std::string* date = text_member(*parsed, "pub_date")) r.pub_date = *date;
  const json::Value* platforms = parsed->find("platforms");
  // The platform entry is looked up only when "platforms" is an object; anything else counts as no
  // release for this platform.
  const json::Value* entry = platforms && platforms->is_object() ? platforms->find(platform) : nullptr;
  if (!entry || !entry->is_object()) return std::unexpected("the manifest has no release for " + std::string(platform));
  const std::string* url = text_member(*entry, "url");
  const std::string* signature = text_member(*entry, "signature");
  // A url and a signature are both required; notes and pub_date stay empty when absent or not
  // strings.
  if (!url || !signature) return std::unexpected("the manifest's release has no url or signature");
  r.url = *url;
  r.signature = *signature;
  return r;
}

Expected<Updater, std::string> Updater::make(UpdaterSettings settings) {
  if (!fetchable_url(settings.endpoint, settings.allow_loopback_http)) {
    return std::unexpected("the update address is not usable: " + settings.endpoint);
  }
  if (settings.program_dir.empty() || settings.program_file.empty()) {
    return std::unexpected("the program's own folder is unknown");
  }
  auto key = read_public_key(settings.public_key);
  if (!key) return std::unexpected(key.error());
  return Updater(std::move(settings), *key);
}

Expected<std::optional<Release>, std::string> Updater::check(std::stop_token stop) const {
  FetchLimits limits{.timeout = settings_.check_timeout, .max_bytes = 1 << 20,
                     .allow_loopback_http = settings_.allow_loopback_http, .stop = std::move(stop)};
  auto body = http_get(settings_.endpoint, limits);
  if (!body) return std::unexpected(body.error());
  auto release = read_manifest(*body, settings_.platform);
  if (!release) return std::unexpected(release.error());
  // An equal or older version is not an error: it yields an empty optional.
  if (!is_newer_version(release->version, settings_.current_version)) return std::optional<Release>{};
  return std::optional<Release>(std::move(*release));
}

Expected<void, std::string> Updater::download_and_install(const Release& release,
                                                              std::stop_token stop) const {
  // One installation at a time: two swaps of the same folder must not interleave.
  static std::mutex one_at_a_time;
  // The static mutex is shared by every Updater in the process, so installations from separate
  // instances also wait for each other.
  std::lock_guard lock(one_at_a_time);
  FetchLimits limits{.timeout = settings_.download_timeout, .max_bytes = settings_.max_package_bytes,
                     .allow_loopback_http = settings_.allow_loopback_http, .stop = std::move(stop)};
  auto package = http_get(release.url, limits);
  if (!package) return std::unexpected("download failed: " + package.error());
  // The signature covers exactly these bytes; nothing of them is read as an archive before.
  if (auto ok = verify_signature(key_, release.signature, *package); !ok) {
    return std::unexpected("signature refused: " + ok.error());
  }
  return install_package(*package, settings_.program_dir, settings_.program_file);
}

void Updater::restart() const {
  // With no restart function set, nothing runs and the call simply returns.
  if (settings_.restart) settings_.restart(settings_.program_dir / settings_.program_file);
}

}  // namespace harvo::update
