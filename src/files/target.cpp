#include "files/target.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

// As many links in a row as the system itself follows.
constexpr int kMostLinks = 40;

struct Place {
  Folder folder;
  std::string name;
};

// The folder part of `path` and its last name, as written; refused when there is no name.
Expected<std::pair<fs::path, std::string>, Error> split(const fs::path& path) {
  const std::string name = path.filename().string();
  // The system would read a name only up to a NUL byte and so reach another file.
  if (name.empty() || path.native().find('\0') != std::string::npos) return std::unexpected(Error::from_errno(ENOENT));
  // The walk of a chosen place passes the path name by name, so it keeps the system's limit itself.
  if (path.native().size() >= PATH_MAX) return std::unexpected(Error::from_errno(ENAMETOOLONG));
  fs::path folder = path.parent_path();
  return std::pair{folder.empty() ? fs::path(".") : std::move(folder), name};
}

Expected<Place, Error> open_place(const fs::path& path) {
  auto parts = split(path);
  if (!parts) return std::unexpected(parts.error());
  auto opened = Folder::open(parts->first);
  if (!opened) return std::unexpected(opened.error());
  return Place{std::move(*opened), std::move(parts->second)};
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

// Where the link `name` in the folder `folder_fd` leads, read through the folder as it was opened;
// nothing when it cannot be read.
std::optional<fs::path> read_link_in(int folder_fd, const std::string& name) {
  std::string to(256, '\0');
  while (true) {
    const ssize_t n = ::readlinkat(folder_fd, name.c_str(), to.data(), to.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < to.size()) {
      to.resize(static_cast<std::size_t>(n));
      return fs::path(to);
    }
    to.resize(to.size() * 2);
  }
}

// A folder on the way to a chosen place, held for its identity alone: it is only walked through,
// so it needs the right to pass, not to read, as the system's own walk does.
class Passage {
 public:
  static Expected<Passage, Error> open_at(int folder_fd, const char* name) {
    const int fd = ::openat(folder_fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(Error::from_errno(errno));
    return Passage(fd);
  }
  Passage(Passage&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Passage& operator=(Passage&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  Passage(const Passage&) = delete;
  Passage& operator=(const Passage&) = delete;
  ~Passage() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  explicit Passage(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The names of `path` below its root, nearest first.
std::vector<std::string> names_of(const fs::path& path) {
  std::vector<std::string> names;
  for (const fs::path& part : path.relative_path()) names.push_back(part.string());
  return names;
}

// The folder `path` names, from the root, or else from `from` (the working folder where there is
// none), walked one name at a time through the folder reached so far: a link on the way is judged
// against the folder it stands in as the link at a chosen name is (followed_in), read there and
// walked in its place, so no link the system would not follow for this user leads the walk
// anywhere, whatever the system is set to. `links` counts the links followed for the whole place,
// up to as many as the system follows.
Expected<Folder, Error> open_followed(const Folder* from, const fs::path& path, int& links) {
  std::vector<std::string> ahead = names_of(path);
  std::reverse(ahead.begin(), ahead.end());  // the next name last
  auto at = path.is_absolute() ? Passage::open_at(AT_FDCWD, "/")
                               : Passage::open_at(from ? from->fd() : AT_FDCWD, ".");
  while (at && !ahead.empty()) {
    const std::string name = std::move(ahead.back());
    ahead.pop_back();
    if (name.empty() || name == ".") continue;
    struct stat st {};
    // ".." is the parent of the folder reached, as the system takes it after a link.
    if (name != ".." && ::fstatat(at->fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      struct stat folder {};
      if (++links > kMostLinks) return std::unexpected(Error::from_errno(ELOOP));
      if (::fstat(at->fd(), &folder) != 0) return std::unexpected(Error::from_errno(errno));
      if (!followed_in(folder, st.st_uid)) return std::unexpected(refused_target());
      const std::optional<fs::path> to = read_link_in(at->fd(), name);
      if (!to) return std::unexpected(Error::from_errno(errno));
      std::vector<std::string> names = names_of(*to);
      ahead.insert(ahead.end(), names.rbegin(), names.rend());
      if (to->is_absolute()) at = Passage::open_at(AT_FDCWD, "/");
      continue;
    }
    at = Passage::open_at(at->fd(), name.c_str());
  }
  if (!at) return std::unexpected(at.error());
  return Folder::open("/proc/self/fd/" + std::to_string(at->fd()));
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
  int links = 0;
  // What is walked now, and the folder of the link it was read from, where a relative one starts.
  fs::path next = path;
  std::optional<Folder> link_folder;
  for (;;) {
    auto parts = split(next);
    if (!parts) return std::unexpected(parts.error());
    auto opened = open_followed(link_folder ? &*link_folder : nullptr, parts->first, links);
    if (!opened) return std::unexpected(opened.error());
    Place place{std::move(*opened), std::move(parts->second)};
    // The link at the name, its owner and its folder are judged as opened, and read from there.
    struct stat at {}, folder {};
    std::optional<fs::path> to;
    const bool link = links < kMostLinks &&
                      ::fstatat(place.folder.fd(), place.name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(at.st_mode);
    if (link) {
      if (::fstat(place.folder.fd(), &folder) != 0) return std::unexpected(Error::from_errno(errno));
      if (!followed_in(folder, at.st_uid)) return std::unexpected(refused_target());
      to = read_link_in(place.folder.fd(), place.name);
      ++links;
    }
    // A link that cannot be read stays the target, which no writer replaces.
    if (!to) return Target{std::move(place.folder), std::move(place.name), std::move(spellings)};
    spellings.push_back(to->is_absolute() ? *to : spellings.back().parent_path() / *to);
    next = std::move(*to);
    link_folder = std::move(place.folder);
  }
}

}  // namespace harvo::files
