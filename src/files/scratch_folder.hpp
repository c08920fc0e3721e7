#pragma once

// A new folder of the program's own inside a folder where it works (a store's folder, the folder
// of a copy being written, the temporary folder), readable by this user alone (on a disk that keeps
// no modes or no owners, as open as that disk makes every folder), emptied when it goes. What goes
// in it is reached only through the descriptor it was opened with, never through its name: in a
// folder that others may write in, another user can rename it (a folder needs no right of its own
// to be renamed inside its folder) and put a link or a folder of theirs under its name, and none of
// that is ever written in or emptied. The folder itself is removed only while its name still holds
// it. While it lives it holds a lock of its own, so that a start of the program that clears what
// earlier runs left behind never takes one that a running one uses; one that a kill leaves behind
// keeps a name by which the next start knows it.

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
  // Made in `parent`, which must exist; nothing is made when it cannot be, and no folder it made
  // and did not take stays behind.
  static Expected<ScratchFolder, Error> make(const std::filesystem::path& parent);
  // Made through `parent` as it was opened, so that it lies where that folder was checked.
  static Expected<ScratchFolder, Error> make_in(const Folder& parent);

  // Removes what runs of the program that a kill cut short left in `parent`: the folders under the
  // names ScratchFolder gives that may be this user's as a made folder is judged (this user's alone,
  // as it makes them; on a disk that keeps no modes or no owners, as open and as owned as that disk
  // shows every folder), with everything in them, but none that a running program of ours still
  // holds, and nothing that only bears such a name (a file, a link, another user's folder or one
  // others may enter, on a disk that tells them apart).
  static void remove_left_in(const std::filesystem::path& parent);
  // The same in a folder as it was opened.
  static void remove_left_in(const Folder& parent);

  ScratchFolder(ScratchFolder&& o) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  // For code that takes only a path (SQLite, whose file layer keeps such a path as it is): the
  // folder as it was made, wherever it was moved since; a folder put in its place meanwhile is
  // never reached through it.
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
