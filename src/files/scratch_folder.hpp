#pragma once

// A new folder of the program's own inside a folder of its own (a store's folder, on the store's
// disk), readable by this user alone, removed with everything in it when it goes. One that a kill
// leaves behind keeps a name by which the next start knows it.

#include <filesystem>
#include <string_view>

#include "error.hpp"
#include "expected.hpp"

namespace harvo::files {

// Whether a name is one that ScratchFolder gives its folders (and so a leftover of work that a
// kill cut short, when none is going on).
bool is_scratch_folder_name(std::string_view name);

class ScratchFolder {
 public:
  // Made in `parent`, which must exist; nothing is made when it cannot be.
  static Expected<ScratchFolder, Error> make(const std::filesystem::path& parent);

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
