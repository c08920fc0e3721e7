#include "files/scratch_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "files/pending_file.hpp"
#include "files/unique_name.hpp"
#include "files/work_in_progress.hpp"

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

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `name` in `parent` when it still holds the folder `self` and that folder is empty; a folder
// that stands there in its place is someone else's, and one that holds anything stays.
void remove_while_named(const Folder& parent, const std::string& name, const Folder& self) {
  struct stat mine {}, named {};
  if (::fstat(self.fd(), &mine) != 0) return;
  if (::fstatat(parent.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(mine, named)) return;
  ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR);
}

// The owner the disk shows for a file this user makes in `folder`: one is made there anew (O_EXCL,
// so it is the file made whatever happens to names meanwhile), asked through its own descriptor,
// and removed while its name still holds it. Answered with the disk it lies on.
Expected<struct stat, Error> owner_shown_in(const Folder& folder) {
  const std::string probe = new_pending_file_name();
  const int fd = ::openat(folder.fd(), probe.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  struct stat made {}, named {};
  const bool known = ::fstat(fd, &made) == 0;
  const int err = errno;
  if (known && ::fstatat(folder.fd(), probe.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(made, named)) {
    ::unlinkat(folder.fd(), probe.c_str(), 0);
  }
  ::close(fd);
  if (!known) return std::unexpected(Error::from_errno(err));
  return made;
}

// Whether the opened folder `self` (`st`) may be one that this user made as a scratch folder: this
// user's alone, as one is made, or this user's on a disk that keeps no modes, where no folder is
// anyone's alone. A folder that shows another owner was put under the name by someone else (renaming
// inside a folder needs no right on what is renamed), unless the disk keeps no owners: a share or a
// stick mounted for everyone shows every entry as one owner's (the mount's, or nobody), whoever made
// it. The folder alone cannot tell the two apart; a file made just now on the same disk can: in
// `probe_in`, the folder itself where this user has just made it, or, for a folder found there, the
// folder it lies in, so that no start writes into a folder that may be another user's. On a disk that keeps owners that
// file is this user's, so where it shows the folder's owner, who is not this user, the disk keeps
// none: no one can be told apart or kept out there, and the folder may be ours, as open as that disk
// makes every folder. Where it shows another owner than the folder's, or lies on another disk, the
// folder was never ours. A file that may not be made there marks a folder not ours too; any other
// failure to make it is the disk's.
Expected<bool, Error> may_be_this_users(const Folder& probe_in, const Folder& self, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return false;
  if (st.st_uid == ::geteuid()) return private_to_this_user(st) || keeps_no_modes(self, st);
  auto shown = owner_shown_in(probe_in);
  if (!shown) {
    const int err = shown.error().sys_errno;
    if (err == EACCES || err == EPERM || err == EEXIST) return false;
    return std::unexpected(shown.error());
  }
  return shown->st_dev == st.st_dev && shown->st_uid == st.st_uid;
}

// Whether the folder `self` or anything in it changed within the longest work of the program.
bool changed_lately(const Folder& self, const struct stat& st) {
  if (changed_within_longest_work(st)) return true;
  std::error_code ec;
  for (fs::directory_iterator it(self.path(), ec), end; !ec && it != end; it.increment(ec)) {
    struct stat entry {};
    const std::string name = it->path().filename().string();
    if (::fstatat(self.fd(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && changed_within_longest_work(entry)) {
      return true;
    }
  }
  return false;
}

// Whether the folder opened under the name just made is the one made. A folder that holds anything
// is never taken, and so never emptied; an empty one is, where it may be this user's.
Expected<bool, Error> made_here(const Folder& self) {
  struct stat st {};
  if (::fstat(self.fd(), &st) != 0) return std::unexpected(Error::from_errno(errno));
  if (!S_ISDIR(st.st_mode) || !is_empty(self)) return false;
  return may_be_this_users(self, self, st);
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
    // Someone else's folder stays as it is; one that is not used goes before the make answers, so
    // a refusal leaves no name behind.
    auto made = made_here(*self);
    if (!made) {
      remove_while_named(*own_parent, name, *self);
      return std::unexpected(made.error());
    }
    if (!*made) continue;
    // A start clearing leftovers may have taken the folder in the moment between its making and
    // the lock, and then removes it: another name is taken.
    if (lock(*self) == Locked::held_elsewhere) continue;
    struct stat st {};
    if (::fstat(self->fd(), &st) != 0) {
      const int err = errno;
      remove_while_named(*own_parent, name, *self);
      return std::unexpected(Error::from_errno(err));
    }
    if (st.st_nlink == 0) continue;
    return ScratchFolder(std::move(*own_parent), std::move(name), std::move(*self));
  }
  return std::unexpected(failed);
}

void ScratchFolder::remove_left_in(const fs::path& parent) {
  auto folder = Folder::open(parent);
  if (folder) remove_left_in(*folder);
}

void ScratchFolder::remove_left_in(const Folder& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder.path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_scratch_folder_name(name)) names.push_back(std::move(name));
  }
  for (std::string& name : names) {
    auto own_parent = own_copy(folder);
    if (!own_parent) return;
    // A link or a file under the name is refused here, and left.
    auto self = Folder::open_inside(*own_parent, name);
    if (!self) continue;
    struct stat st {};
    if (::fstat(self->fd(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // One that a running program of ours holds is left untouched, not even asked about; where its
    // lock may not be seen, so is one that changed within the longest work of the program.
    if (lock(*self) != Locked::yes) continue;
    if (!locks_seen_by_every_writer(folder) && changed_lately(*self, st)) continue;
    // Judged as a scratch folder judges the one it made: a folder that another user owns, or that
    // others may enter, where the disk tells owners and modes apart, may hold what is not ours to
    // remove, and stays; on a share or a stick that shows every entry as one owner's, the folder of
    // a save that a kill cut short goes, or it would stay there for good.
    auto ours = may_be_this_users(*own_parent, *self, st);
    if (!ours || !*ours) continue;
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
  // An emptied folder moved away stays where it was moved.
  remove_while_named(parent_, name_, self_);
}

}  // namespace harvo::files
