#pragma once

// What the settings screen and the check at start read about updates: the automatic check
// setting, the last recorded check and its find, and whether there is room to install.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "json/write.hpp"

namespace harvo::update {

// Total free bytes the program folder's volume needs before an installation is started.
inline constexpr std::uint64_t kInstallSpaceBytes = 524'288'000;

struct UpdateState {
  std::string current;
  bool check_on = true;
  std::string last_checked;
  std::string found;
  bool should_check = true;
  bool can_install = false;
  std::string blocked;
};
void write(json::Writer& w, const UpdateState& s);

// The volume's total free bytes (not only those this user may use), or nothing when the system
// cannot tell.
std::optional<std::uint64_t> volume_free_bytes(const std::filesystem::path& folder);
bool enough_install_space(std::optional<std::uint64_t> free_bytes);
bool has_install_space(const std::filesystem::path& folder);

// Today's local date YYYY-MM-DD as SQLite tells it, or "unknown".
std::string today_local_date();

// A setting without a row takes its default; one that cannot be read fails the whole state, since
// a default in its place could turn on again the check, and the installs at start, that the user
// turned off. `conn` must be locked.
db::Result<UpdateState> compute_update_state(db::Connection& conn, std::string_view current, std::string_view today,
                                             bool install_space);
db::Result<UpdateState> compute_update_state(db::Connection& conn, std::string_view current, std::string_view today,
                                             const std::filesystem::path& folder);

}  // namespace harvo::update
