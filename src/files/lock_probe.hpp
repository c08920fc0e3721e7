#pragma once

// Whether another program holds a lock on part of a file, asked without ever dropping one of this
// process's own: the system drops every POSIX lock a process holds on a file when it closes any
// descriptor of that file. So the file is opened as the reader of files opens it (read_file.hpp):
// a file this process has open (under a library's locks, which another process's probe would see
// but this one cannot) is answered so and never opened again, and any other is opened through the
// descriptor that was first asked what it is, so that a name swapped meanwhile changes nothing.

#include <sys/types.h>

#include <string>

#include "files/folder.hpp"

namespace harvo::files {

enum class LockSeen {
  none,            // no lock of another process there, or nothing at the name to ask
  held_here,       // this process has the file open: its own locks are its own to know
  held_elsewhere,  // another process holds a lock that covers part of the range
  unknown,         // the file system cannot tell
};

// Asks about bytes [start, start + length) of the plain file `name` in `folder`; a link there is
// not followed. A file this user may not open is answered as having none: whatever stops the
// probe there stops SQLite too.
LockSeen lock_on(const Folder& folder, const std::string& name, off_t start, off_t length);

}  // namespace harvo::files
