#pragma once

// A file on a disk that fails: while one of these lives, every read of the file (through any
// descriptor, by SQLite or by the program's own reader) fails with EIO from the given read on.
// It needs the library that the "unreadable_copies" test preloads (tests/support/failing_reads.c);
// without it, `available()` is false and the test is skipped.

#include <dlfcn.h>

#include <filesystem>

namespace harvo::testing {

class FailingReads {
 public:
  static bool available() { return fail_reads_of() != nullptr; }

  // The reads of `file` fail from its `from_nth_read` read on, counted from now (the first is 1).
  FailingReads(const std::filesystem::path& file, long from_nth_read) {
    ok_ = fail_reads_of()(file.c_str(), from_nth_read) == 0;
  }
  ~FailingReads() { fail_reads_of()(nullptr, 0); }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;

  // Whether the file was found.
  bool ok() const { return ok_; }

 private:
  using FailReadsOf = int (*)(const char* path, long from_nth_read);
  static FailReadsOf fail_reads_of() {
    return reinterpret_cast<FailReadsOf>(::dlsym(RTLD_DEFAULT, "harvo_fail_reads_of"));
  }
  bool ok_ = false;
};

}  // namespace harvo::testing
