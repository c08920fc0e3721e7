#include "files/target.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

// As many links in a row as the system itself follows.
constexpr int kMostLinks = 40;

struct Place {
  Folder folder;
  std::string name;
};

Expected<Place, Error> open_place(const fs::path& path) {
  const std::string name = path.filename().string();
  // The system would read a name only up to a NUL byte and so reach another file.
  if (name.empty() || path.native().find('\0') != std::string::npos) return std::unexpected(Error::from_errno(ENOENT));
  fs::path folder = path.parent_path();
  auto opened = Folder::open(folder.empty() ? fs::path(".") : folder);
  if (!opened) return std::unexpected(opened.error());
  return Place{std::move(*opened), name};
}

// Whether the system follows a link of `link_owner` that stands in `folder` for this user. In a
// folder that is sticky and that everyone may write in, anyone can put a link under a name that
// another user is about to write, leading to a file of their choosing; Linux follows only a link
// of the follower's or of the folder's owner there (fs.protected_symlinks, set by every
// distribution). The program keeps that rule wherever it runs, since its writes go where a link
// leads.
bool followed_in(const struct stat& folder, uid_t link_owner) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link_owner == ::geteuid() || link_owner == folder.st_uid;
}

// Where the link `name` in `folder` leads, read through the folder as it was opened; nothing when
// it cannot be read.
std::optional<fs::path> read_link_in(const Folder& folder, const std::string& name) {
  std::string to(256, '\0');
  while (true) {
    const ssize_t n = ::readlinkat(folder.fd(), name.c_str(), to.data(), to.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < to.size()) {
      to.resize(static_cast<std::size_t>(n));
      return fs::path(to);
    }
    to.resize(to.size() * 2);
  }
}

}  // namespace

Error refused_target() {
  Error e = Error::from_errno(EISDIR);
  e.message = "the place takes no file of ours (os error " + std::to_string(EISDIR) + ")";
  e.io = Error::Io::refused_target;
  return e;
}

bool is_refused_target(const Error& error) {
  return error.kind == Error::Kind::file && error.io == Error::Io::refused_target;
}

bool Target::holds_other_than_a_file() const {
  struct stat st {};
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno != ENOENT;
  return !S_ISREG(st.st_mode);
}

Expected<Target, Error> open_target(const fs::path& path) {
  auto place = open_place(path);
  if (!place) return std::unexpected(place.error());
  return Target{std::move(place->folder), std::move(place->name), {path}};
}

Expected<Target, Error> open_chosen_target(const fs::path& path) {
  std::vector<fs::path> spellings{path};
  for (int hop = 0;; ++hop) {
    auto place = open_place(spellings.back());
    if (!place) return std::unexpected(place.error());
    // The link at the name, its owner and its folder are judged as opened, and read from there.
    struct stat at {}, folder {};
    std::optional<fs::path> to;
    const bool link = hop < kMostLinks &&
                      ::fstatat(place->folder.fd(), place->name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(at.st_mode);
    if (link) {
      if (::fstat(place->folder.fd(), &folder) != 0) return std::unexpected(Error::from_errno(errno));
      if (!followed_in(folder, at.st_uid)) return std::unexpected(refused_target());
      to = read_link_in(place->folder, place->name);
    }
    // A link that cannot be read stays the target, which no writer replaces.
    if (!to) return Target{std::move(place->folder), std::move(place->name), std::move(spellings)};
    spellings.push_back(to->is_absolute() ? *to : spellings.back().parent_path() / *to);
  }
}

}  // namespace harvo::files
