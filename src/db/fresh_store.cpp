#include "db/fresh_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "db/file_flush.hpp"
#include "db/migrations.hpp"
#include "db/replacement_store.hpp"
#include "db/set_aside.hpp"
#include "files/folder.hpp"
#include "files/scratch_folder.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFreshName = "fresh.db";

void reached(FreshStoreStep step) { StepHook<FreshStoreStep>::reached(step); }

// The fresh store, migrated and then flushed whole: until it takes the store's name it is nobody's,
// and a kill leaves it to go with its scratch folder, so it needs no journal on the disk nor a
// flush of each step. Once its connection is closed the file stands alone, with no log that would
// have to move with it; its log mode is set where it is opened under the store's name. One made to
// replace another is marked as such before it is flushed (replacement_store.hpp).
Result<void> make_fresh_store(const files::ScratchFolder& scratch, bool replacement) {
  {
    auto fresh = Connection::open(scratch.path() / kFreshName, OpenMode::read_write_create);
    if (!fresh) return std::unexpected(fresh.error());
    if (auto r = fresh->exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"); !r) return r;
    if (auto r = run_migrations(*fresh); !r) return r;
    if (replacement) {
      if (auto r = mark_as_replacement(*fresh); !r) return r;
    }
  }
  // No connection holds it now: a descriptor of its own takes no lock of SQLite's with it.
  const int fd = ::openat(scratch.folder().fd(), std::string(kFreshName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  const bool flushed = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!flushed) return std::unexpected(Error::from_errno(err));
  return {};
}

}  // namespace

Result<void> put_fresh_store(const fs::path& file) {
  auto folder = files::Folder::open(folder_of(file));
  if (!folder) return std::unexpected(folder.error());
  auto scratch = files::ScratchFolder::make_in(*folder);
  if (!scratch) return std::unexpected(scratch.error());
  const bool replacement = files::exists_at(file);
  if (auto r = make_fresh_store(*scratch, replacement); !r) return r;
  reached(FreshStoreStep::made);

  const std::string name = file.filename().string();
  const NewFile put_in = [&]() -> Result<void> {
    if (::renameat(scratch->folder().fd(), std::string(kFreshName).c_str(), folder->fd(), name.c_str()) != 0) {
      return std::unexpected(Error::from_errno(errno));
    }
    (void)folder->flush();  // a file system that cannot flush a folder keeps a good store
    reached(FreshStoreStep::in_place);
    return {};
  };
  if (!replacement) return put_in();
  return set_aside_for(file, kUnreadableWhy, put_in);
}

}  // namespace harvo::db
