#pragma once

#include <string>

#include "app/shell.hpp"

namespace harvo::app {

// The start-up step failed: the program cannot go on. The message goes to the standard error
// stream and, since a program started from the desktop has none that anyone reads, into a box of
// its own in place of the window; the loop ends, with a failure, once the user has closed it.
void stop_with_message(Shell& shell, const std::string& message);

// Brings the box forward when the program is started again while it shows.
bool present_start_failure(Shell& shell);

}  // namespace harvo::app
