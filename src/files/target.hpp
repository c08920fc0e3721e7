#pragma once

// The place a file is to be written: its folder, opened once, and its name there.

#include <filesystem>
#include <string>
#include <vector>

#include "files/folder.hpp"

namespace harvo::files {

struct Target {
  Folder folder;
  std::string name;
  // Every spelling by which the place was reached: the path given and, when a link stood at the
  // name, each path it led to. The folder is the last one's.
  std::vector<std::filesystem::path> spellings;

  // Whether something stands at the name that a written file must not take the place of: a
  // folder, a FIFO, a device, a socket, or a link (to anything: the link a target was reached
  // through has been followed already).
  bool holds_other_than_a_file() const;
};

// What a writer answers for a place that takes no file of ours: the name holds something else
// than a file, or came to, or a link there leads where this user's files are not to go. Told as
// the system tells a folder at the name, the place the user is asked to change.
Error refused_target();
// Whether `error` is refused_target's.
bool is_refused_target(const Error& error);

// The folder of `path` and its last name, as written: a link at the name is not followed, and a
// writer refuses to replace it (see holds_other_than_a_file).
Expected<Target, Error> open_target(const std::filesystem::path& path);

// For a path the user chose: a link at the name stays a link, and the file it points to (through
// further links, as far as they go) is the target. A link, at the name or at any folder on the way
// to it, is followed only where the system itself follows it for this user: in a folder that is
// sticky and that everyone may write in (a shared temporary folder), only a link of this user's or
// of the folder's owner; any other is refused_target, and what it leads to is never reached. The
// folders on the way are walked one by one through the folder reached so far.
Expected<Target, Error> open_chosen_target(const std::filesystem::path& path);

}  // namespace harvo::files
