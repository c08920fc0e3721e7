/*
 * Follows the /proc/self/exe link to the running program and answers its folder, or empty on error
 * or a relative target.
 */
#include "platform/program_dir.hpp"

#include <system_error>

namespace harvo::platform {

std::filesystem::path running_program_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.is_absolute()) return {};
  return exe.parent_path();
}

}  // namespace harvo::platform
