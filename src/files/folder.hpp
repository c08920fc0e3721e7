#pragma once

// A folder opened once. Whatever is later made, written or renamed in it goes through this one
// descriptor, so a link on the way to it that is re-pointed meanwhile cannot send the work to
// another folder.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"
#include "expected.hpp"

namespace harvo::files {

// Which file or folder a name stood for when it was asked: its device and inode. A second mount
// of a folder shows the same identity.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

// The identity of what a path names, links followed; nothing when it is not there.
std::optional<Identity> identity_of(const std::filesystem::path& path);

// Whether anything stands at `path`, a link that leads nowhere included: a name that is taken.
bool exists_at(const std::filesystem::path& path);

// The files this process has open, through any descriptor that can hold a lock (one opened for its
// identity alone cannot), as listed at one moment. The system drops every lock a process holds on a
// file when it closes any descriptor of it, so a file that a library of ours holds under locks is
// not opened and closed beside it (files/read_file.hpp). A listing taken once serves work that asks
// about many files in a row and keeps none of them open meanwhile (a start looking at what kills
// left behind): listing every descriptor for each file would cost more than the look itself.
class OpenFiles {
 public:
  static OpenFiles list();
  // Whether the file of `identity` was open; a process that could not list its descriptors (out of
  // them, say) cannot tell, and fails as the listing did.
  Expected<bool, Error> have(const Identity& identity) const;

 private:
  explicit OpenFiles(Expected<std::vector<Identity>, Error> listed) : listed_(std::move(listed)) {}
  Expected<std::vector<Identity>, Error> listed_;
};

class Folder {
 public:
  // Links on the way are followed once, here.
  static Expected<Folder, Error> open(const std::filesystem::path& path);
  // The folder `name` in `parent`, a link there refused.
  static Expected<Folder, Error> open_inside(const Folder& parent, std::string_view name);

  Folder(Folder&& o) noexcept;
  Folder& operator=(Folder&& o) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  int fd() const { return fd_; }
  // A path that reaches `name` in this very folder, for code that takes only a path: the system
  // reads its first part from the open descriptor.
  std::filesystem::path path_of(std::string_view name) const;
  // A path that reaches this very folder.
  std::filesystem::path path() const;
  // The identities of this folder and of every folder above it, up to the root, nearest first.
  std::vector<Identity> lineage() const;
  // Pushes the folder's entries (names made, renamed or removed) to the disk. A file system that
  // cannot flush a folder is no failure.
  Expected<void, Error> flush() const;

 private:
  explicit Folder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace harvo::files
