#pragma once

// A new folder of the program's own in the system's temporary folder, readable by this user
// alone, removed with everything in it when it goes.

#include <filesystem>

#include "error.hpp"
#include "expected.hpp"

namespace harvo::files {

class ScratchFolder {
 public:
  static Expected<ScratchFolder, Error> make();

  ScratchFolder(ScratchFolder&& o) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace harvo::files
