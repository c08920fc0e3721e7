#pragma once

// Memory that runs out on demand, for code that must still answer when it does: while a thread
// has asked for it, every allocation of that thread with `new` throws std::bad_alloc. Other
// threads allocate as usual. A sanitizer's build keeps its own allocator, which checks every
// block, so there the means is missing and the tests that need it are skipped.

namespace harvo::testing {

bool can_run_out_of_memory();
// From now on this thread's allocations fail, or succeed again.
void run_out_of_memory(bool out);

}  // namespace harvo::testing
