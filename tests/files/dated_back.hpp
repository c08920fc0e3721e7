#pragma once

// What a kill left behind long ago: its times set back past the longest work of the program, as
// the next start finds it once that time has gone by.

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "files/work_in_progress.hpp"

namespace harvo::testing {

// Sets the times of `path` back, and first those of everything in it when it is a folder (a
// change inside a folder changes its own time). Answers whether every one was set.
inline bool date_back_past_longest_work(const std::filesystem::path& path) {
  bool all = true;
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      all = date_back_past_longest_work(entry.path()) && all;
    }
  }
  const auto then = std::chrono::system_clock::now() - files::kLongestWork - std::chrono::hours(1);
  const timespec at{std::chrono::system_clock::to_time_t(then), 0};
  const timespec times[2] = {at, at};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 && all;
}

}  // namespace harvo::testing
