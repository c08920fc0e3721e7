/*
 * Works out the update panel's state from three stored settings and the free space on a volume,
 * and writes that state as a JSON object with camelCase keys. The overload that takes a folder
 * measures the space itself; the other takes the answer as a flag.
 */
#include "update/update_state.hpp"

#include <sys/statvfs.h>

#include "db/app_settings.hpp"
#include "db/backups.hpp"
#include "update/version_order.hpp"

namespace harvo::update {

void write(json::Writer& w, const UpdateState& s) {
  w.begin_object();
  w.key("current");
  w.value(s.current);
  w.key("checkOn");
  w.value(s.check_on);
  w.key("lastChecked");
  w.value(s.last_checked);
  w.key("found");
  w.value(s.found);
  w.key("shouldCheck");
  w.value(s.should_check);
  w.key("canInstall");
  w.value(s.can_install);
  w.key("blocked");
  w.value(s.blocked);
  w.end_object();
}

std::optional<std::uint64_t> volume_free_bytes(const std::filesystem::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  // f_bfree counts every free block, including those reserved for the superuser; 1,000,000 free
  // blocks of 4096 bytes give 4,096,000,000 bytes.
  const std::uint64_t blocks = st.f_bfree, block_size = st.f_frsize;
  // A product that would overflow 64 bits saturates at UINT64_MAX instead.
  if (block_size != 0 && blocks > UINT64_MAX / block_size) return UINT64_MAX;
  return blocks * block_size;
}

bool enough_install_space(std::optional<std::uint64_t> free_bytes) {
  // A volume that statvfs cannot read counts as having no room.
  return free_bytes && *free_bytes >= kInstallSpaceBytes;
}

bool has_install_space(const std::filesystem::path& folder) { return enough_install_space(volume_free_bytes(folder)); }

std::string today_local_date() {
  std::string stamp = db::backup_stamp_now();
  // Keeps the stamp up to its first underscore, or all of it when there is none.
  return stamp.substr(0, stamp.find('_'));
}

db::Result<UpdateState> compute_update_state(db::Connection& conn, std::string_view current, std::string_view today,
                                             bool install_space) {
  auto check = db::read_app_setting(conn, "update_check", "on");
  if (!check) return std::unexpected(check.error());
  auto last_checked = db::read_app_setting(conn, "update_last_checked", "");
  if (!last_checked) return std::unexpected(last_checked.error());
  auto found = db::read_app_setting(conn, "update_found", "");
  if (!found) return std::unexpected(found.error());
  UpdateState s;
  s.current = std::string(current);
  s.check_on = *check != "off";
  s.last_checked = std::move(*last_checked);
  s.found = std::move(*found);
  // A check is due whenever the stored date differs from today, and never while checking is off.
  s.should_check = s.check_on && s.last_checked != today;
  // A stored version that is not newer than current, for example one equal to it, is dropped.
  if (!s.found.empty() && !is_newer_version(s.found, current)) s.found.clear();
  s.can_install = install_space;
  if (!install_space) s.blocked = "no_space";
  return s;
}

db::Result<UpdateState> compute_update_state(db::Connection& conn, std::string_view current, std::string_view today,
                                             const std::filesystem::path& folder) {
  return compute_update_state(conn, current, today, has_install_space(folder));
}

}  // namespace harvo::update
