#pragma once

// What a kill left behind some time ago, or what another machine stamped with a clock that runs
// ahead: its times set to that moment, as the next start finds it.

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "files/work_in_progress.hpp"

namespace harvo::testing {

// Sets the times of `path` to `when`, and first those of everything in it when it is a folder (a
// change inside a folder changes its own time). Answers whether every one was set.
inline bool date_to(const std::filesystem::path& path, std::chrono::system_clock::time_point when) {
  bool all = true;
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) all = date_to(entry.path(), when) && all;
  }
  const timespec at{std::chrono::system_clock::to_time_t(when), 0};
  const timespec times[2] = {at, at};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 && all;
}

// Sets the times of `path` (and of everything in it) back past the longest work of the program.
inline bool date_back_past_longest_work(const std::filesystem::path& path) {
  return date_to(path, std::chrono::system_clock::now() - files::kLongestWork - std::chrono::hours(1));
}

}  // namespace harvo::testing
