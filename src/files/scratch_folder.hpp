#pragma once

// A new folder of the program's own inside a folder where it works (a store's folder, the folder
// of a copy being written), readable by this user alone, removed with everything in it when it
// goes. One that a kill leaves behind keeps a name by which the next start knows it.

#include <filesystem>
#include <string>
#include <string_view>

#include "error.hpp"
#include "expected.hpp"
#include "files/folder.hpp"

namespace harvo::files {

// Whether a name is one that ScratchFolder gives its folders (and so a leftover of work that a
// kill cut short, when none is going on).
bool is_scratch_folder_name(std::string_view name);

class ScratchFolder {
 public:
  // Made in `parent`, which must exist; nothing is made when it cannot be.
  static Expected<ScratchFolder, Error> make(const std::filesystem::path& parent);
  // Made through `parent` as it was opened, so that it lies where that folder was checked.
  static Expected<ScratchFolder, Error> make_in(const Folder& parent);

  ScratchFolder(ScratchFolder&& o) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  // For code that takes only a path (SQLite): the folder as it was made, wherever it was moved
  // since; a folder put in its place meanwhile is never reached through it.
  std::filesystem::path path() const { return self_.path(); }
  const std::string& name() const { return name_; }
  // The folder itself, opened once: what is made, renamed or removed in it goes through this.
  const Folder& folder() const { return self_; }

 private:
  ScratchFolder(Folder parent, std::string name, Folder self)
      : parent_(std::move(parent)), name_(std::move(name)), self_(std::move(self)) {}
  Folder parent_;
  std::string name_;
  Folder self_;
};

}  // namespace harvo::files
