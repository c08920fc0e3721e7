#pragma once

// The one check of a path the user chose to save to, made by every command that writes there
// before anything is written or made. It opens the place once and hands it on, so the file is
// written where the check looked, whatever changes on the way to it meanwhile.

#include <string>

#include "commands/bind.hpp"
#include "files/target.hpp"
#include "startup/app_state.hpp"

namespace harvo::commands {

// The place to write to, or a refusal with kSaveThere: a path that no save dialog gives
// (relative, with a NUL byte, which the system would cut short, or without a file's name: ending
// in "/" or naming a folder), a path inside the data folder under any spelling, and a name that
// holds something else than a file or a link to one (a FIFO, a device, a socket). When the place
// cannot be opened (its folder is missing, say), the answer is `text_of` that failure.
Outcome<files::Target> check_save_path(const startup::Db& db, const std::string& path,
                                       std::string (*text_of)(const Error&));

}  // namespace harvo::commands
