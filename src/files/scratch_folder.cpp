#include "files/scratch_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "files/unique_name.hpp"

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScratchPrefix = ".harvo-scratch-";
constexpr std::size_t kUniqueLetters = 6;
constexpr int kAttempts = 100;

// A lock of the open folder's own: a start that clears leftovers takes it first, and leaves the
// folder to whoever holds it. A file system that knows no such lock (some network ones) leaves
// the folder unlocked, as the leftovers there are then left too.
enum class Locked { yes, held_elsewhere, unknown };

Locked lock(const Folder& folder) {
  if (::flock(folder.fd(), LOCK_EX | LOCK_NB) == 0) return Locked::yes;
  return errno == EWOULDBLOCK ? Locked::held_elsewhere : Locked::unknown;
}

// Whether the opened folder is one of this user's that no one else may enter.
bool private_to_this_user(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool is_empty(const Folder& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder.path(), ec);
  return !ec && it == fs::directory_iterator();
}

// Whether the disk of `folder`, a folder of this user's that shows others some right, keeps no
// modes at all: a stick formatted for other systems shows every folder as its mount says, whatever
// is asked. It is asked for the mode a folder is made with; a folder that takes it was not made by
// mkdir here, which gives others no right, and gets its own mode back.
bool keeps_no_modes(const Folder& folder, const struct stat& st) {
  if (::fchmod(folder.fd(), 0700) != 0) return true;
  struct stat now {};
  if (::fstat(folder.fd(), &now) != 0) return false;
  if ((now.st_mode & 077) != 0) return true;
  (void)::fchmod(folder.fd(), st.st_mode & 07777);  // as it was: it is not the one made
  return false;
}

// Whether the folder opened under the name just made is the one made: an empty folder of this
// user's alone, or on a disk that keeps no modes, where no folder is anyone's alone, an empty one of
// this user's. A folder that holds anything is never taken, and so never emptied.
bool made_here(const struct stat& made, const Folder& self) {
  const bool ours = S_ISDIR(made.st_mode) && made.st_uid == ::geteuid() && is_empty(self);
  return ours && (private_to_this_user(made) || keeps_no_modes(self, made));
}

// A folder of its own, which a scratch folder keeps open for its removal whatever becomes of the
// caller's.
Expected<Folder, Error> own_copy(const Folder& parent) { return Folder::open(parent.path_of(".")); }

}  // namespace

bool is_scratch_folder_name(std::string_view name) { return is_unique_name(name, kScratchPrefix, kUniqueLetters); }

Expected<ScratchFolder, Error> ScratchFolder::make(const fs::path& parent) {
  auto opened = Folder::open(parent);
  if (!opened) return std::unexpected(opened.error());
  return make_in(*opened);
}

Expected<ScratchFolder, Error> ScratchFolder::make_in(const Folder& parent) {
  Error failed = Error::from_errno(EEXIST);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto own_parent = own_copy(parent);
    if (!own_parent) return std::unexpected(own_parent.error());
    std::string name = unique_name(kScratchPrefix, kUniqueLetters);
    // Mode 0700: no one else may enter it. mkdir never takes a name that something (a link
    // included) already holds.
    if (::mkdirat(own_parent->fd(), name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    // The one step that goes by the name: what is opened must be a folder of this user's alone,
    // and from here on only the descriptor is used. Should another user have moved it away in the
    // moment since it was made, and put a link or a folder of theirs under its name, another name
    // is taken.
    auto self = Folder::open_inside(*own_parent, name);
    if (!self) {
      // Only an empty folder goes: whatever took the name is never emptied.
      ::unlinkat(own_parent->fd(), name.c_str(), AT_REMOVEDIR);
      failed = self.error();
      continue;
    }
    struct stat st {};
    if (::fstat(self->fd(), &st) != 0) return std::unexpected(Error::from_errno(errno));
    if (!made_here(st, *self)) continue;
    // A start clearing leftovers may have taken the folder in the moment between its making and
    // the lock, and then removes it: another name is taken.
    if (lock(*self) == Locked::held_elsewhere) continue;
    if (::fstat(self->fd(), &st) != 0) return std::unexpected(Error::from_errno(errno));
    if (st.st_nlink == 0) continue;
    return ScratchFolder(std::move(*own_parent), std::move(name), std::move(*self));
  }
  return std::unexpected(failed);
}

void ScratchFolder::remove_left_in(const fs::path& parent) {
  auto folder = Folder::open(parent);
  if (!folder) return;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder->path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_scratch_folder_name(name)) names.push_back(std::move(name));
  }
  for (std::string& name : names) {
    auto own_parent = own_copy(*folder);
    if (!own_parent) return;
    // A link or a file under the name is refused here, and left; so is a folder that another user
    // owns or may enter, which may hold what is not ours to remove.
    auto self = Folder::open_inside(*own_parent, name);
    if (!self) continue;
    struct stat st {};
    if (::fstat(self->fd(), &st) != 0 || !private_to_this_user(st)) continue;
    if (lock(*self) != Locked::yes) continue;
    // Removed as a scratch folder removes itself.
    ScratchFolder left(std::move(*own_parent), std::move(name), std::move(*self));
  }
}

ScratchFolder::ScratchFolder(ScratchFolder&& o) noexcept
    : parent_(std::move(o.parent_)), name_(std::exchange(o.name_, std::string())), self_(std::move(o.self_)) {}

ScratchFolder::~ScratchFolder() {
  if (name_.empty()) return;
  // Everything in it, through its descriptor: no one else can enter it, so the names inside are
  // still the program's.
  std::error_code ec;
  std::vector<fs::path> inside;
  for (fs::directory_iterator it(self_.path(), ec), end; !ec && it != end; it.increment(ec)) {
    inside.push_back(it->path());
  }
  for (const fs::path& p : inside) {
    std::error_code ignored;
    fs::remove_all(p, ignored);
  }
  // The folder itself only while its name holds it; a folder that stands there in its place is
  // someone else's, and an emptied folder moved away stays where it was moved.
  struct stat mine {}, named {};
  if (::fstat(self_.fd(), &mine) != 0) return;
  if (::fstatat(parent_.fd(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (mine.st_dev != named.st_dev || mine.st_ino != named.st_ino) return;
  ::unlinkat(parent_.fd(), name_.c_str(), AT_REMOVEDIR);
}

}  // namespace harvo::files
