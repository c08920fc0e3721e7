#include "db/held_file.hpp"

#include <sys/types.h>

#include "db/log_files.hpp"
#include "files/lock_probe.hpp"

namespace harvo::db {

namespace {

// The byte of a log's index on which every program that has the file open with its log holds a
// lock while it does, and which the first one to open it locks alone while it clears the index
// (SQLite's unixLockSharedMemory).
constexpr off_t kIndexInUseByte = 128;

// The bytes of a database file that SQLite locks (os_unix.c): the pending byte at 1 GiB, the
// reserved byte after it, then the 510 bytes of the shared range. A program holds a shared lock
// there while it reads, for as long as it has the file open in log mode, and an exclusive one while
// it writes or keeps the file to itself.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockedBytes = 2 + 510;

bool in_use(files::LockSeen seen) { return seen != files::LockSeen::none; }

}  // namespace

bool in_use_by_a_program(const files::Folder& folder, const std::string& name) {
  return in_use(files::lock_on(folder, name + std::string(kLogIndexEnding), kIndexInUseByte, 1)) ||
         in_use(files::lock_on(folder, name, kPendingByte, kLockedBytes));
}

}  // namespace harvo::db
