/*
 * Opens the parent folder of a path once with O_PATH and keeps it with the final name, so
 * identity() looks the name up through that descriptor. The held descriptor is closed by the
 * destructor or by a move assignment.
 */
#include "files/held_name.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace harvo::files {
namespace fs = std::filesystem;

Expected<HeldName, Error> HeldName::hold(const fs::path& path) {
  const fs::path name = path.filename();
  // A path ending in a separator, ".", or ".." names no entry to look up in a folder, so it is
  // refused as EISDIR; for example, "a/b/" has an empty filename.
  if (name.empty() || name == "." || name == "..") return std::unexpected(Error::from_errno(EISDIR));
  // A bare name such as "x.db" has no parent part, so the current folder is held.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // For its identity alone: a folder this user may pass through but not list is held all the same.
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  return HeldName(fd, name.string());
}

// The moved-from object keeps -1, so its destructor closes nothing.
HeldName::HeldName(HeldName&& o) noexcept : folder_(std::exchange(o.folder_, -1)), name_(std::move(o.name_)) {}

HeldName& HeldName::operator=(HeldName&& o) noexcept {
  if (this != &o) {
    if (folder_ >= 0) ::close(folder_);
    folder_ = std::exchange(o.folder_, -1);
    name_ = std::move(o.name_);
  }
  return *this;
}

HeldName::~HeldName() {
  if (folder_ >= 0) ::close(folder_);
}

Expected<Identity, Error> HeldName::identity() const {
  struct stat st {};
  // Flags 0: a link at the name is followed.
  if (::fstatat(folder_, name_.c_str(), &st, 0) != 0) return std::unexpected(Error::from_errno(errno));
  return Identity{st.st_dev, st.st_ino};
}

}  // namespace harvo::files
