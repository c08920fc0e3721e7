#include "db/own_log_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "db/held_file.hpp"
#include "db/log_files.hpp"
#include "db/store_name.hpp"
#include "files/pending_file.hpp"
#include "files/read_file.hpp"
#include "files/target.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

// The copy takes the mode of the log it replaces; this one only serves should the log have gone
// in between.
constexpr mode_t kLogMode = 0600;

// Whether `name` in `folder` is a plain file that has another name as well.
bool has_other_names(const files::Folder& folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_nlink > 1;
}

// Whether the disk of `folder` has room for a new file of `bytes` for this user, as far as it says;
// one that tells nothing of its size (or of its files) is given the try.
bool room_for(const files::Folder& folder, std::uint64_t bytes) {
  struct statvfs disk {};
  if (::fstatvfs(folder.fd(), &disk) != 0 || disk.f_blocks == 0) return true;
  const bool a_file_more = disk.f_files == 0 || disk.f_favail > 0;
  return a_file_more && static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize >= bytes;
}

}  // namespace

Result<void> own_log_files(const fs::path& name) {
  // SQLite keeps the log beside the file a link at the store's name leads to.
  const fs::path file = where_sqlite_opens(name).value_or(name);
  auto log = files::open_target(wal_path(file));
  // A folder that cannot be opened keeps SQLite from the store as well.
  if (!log) return {};
  const files::Folder& folder = log->folder;
  const std::string index = shm_path(file).filename().string();
  const bool log_linked = has_other_names(folder, log->name);
  const bool index_linked = has_other_names(folder, index);
  if (!log_linked && !index_linked) return {};
  // Two programs on two logs, or two indexes, of one store would damage it: what a program uses
  // now stays as it is.
  if (in_use_by_a_program(folder, file.filename().string())) return {};
  // No program has the index, so it holds nothing that the log does not: the next one to open the
  // store makes it anew.
  if (index_linked && ::unlinkat(folder.fd(), index.c_str(), 0) != 0 && errno != ENOENT) {
    return std::unexpected(Error::from_errno(errno));
  }
  if (!log_linked) return {};
  auto bytes = files::ReadFile::open_in(folder, log->name);
  if (!bytes) return std::unexpected(bytes.error());
  // A copy the disk has no room for is not begun: the store is then read as it lies, and nothing
  // may appear beside it meanwhile.
  if (!room_for(folder, bytes->size())) return std::unexpected(Error::from_errno(ENOSPC));
  return files::write_copy(*log, kLogMode, *bytes);
}

}  // namespace harvo::db
