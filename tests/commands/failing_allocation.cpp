#include "commands/failing_allocation.hpp"

#include <cstdlib>
#include <new>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReplaced = false;
#else
constexpr bool kReplaced = true;
#endif

thread_local bool out_of_memory = false;

}  // namespace

namespace harvo::testing {

bool can_run_out_of_memory() { return kReplaced; }
void run_out_of_memory(bool out) { out_of_memory = out; }

}  // namespace harvo::testing

#if !defined(__SANITIZE_ADDRESS__)
// The program's one allocation function in this test program; array and no-throw forms of the
// library call it, and the delete functions match the malloc it uses.
void* operator new(std::size_t size) {
  if (!out_of_memory) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
