#pragma once

namespace harvo::app {

// Builds the program and runs its window loop; returns the process's exit status when the loop
// has ended. A second start of the program brings the running window forward and returns.
int run(const char* program);

}  // namespace harvo::app
