#pragma once

// A file on a disk that fails: while one of these lives, reads of the file (through any
// descriptor, by SQLite or by the program's own reader) fail with EIO from the given read on, or
// only within a window of reads; or its opens fail; or the writes to any file of a disk fail, or
// the locks asked there. Or another user who acts before an open, or another program after one.
// It needs the library that the "unreadable_copies" test preloads (tests/support/failing_reads.c);
// without it, `available()` is false and the test is skipped.

#include <dlfcn.h>

#include <filesystem>

namespace harvo::testing {

class FailingReads {
 public:
  static bool available() { return find<FailBetween>("harvo_fail_reads_between") != nullptr; }

  // The reads of `file` fail from its `from_nth_read` read on, counted from now (the first is 1).
  FailingReads(const std::filesystem::path& file, long from_nth_read) : FailingReads(file, from_nth_read, -1) {}
  // Only its reads `first` to `last` fail (none at all past the end of what is read); a negative
  // `last` has no end.
  FailingReads(const std::filesystem::path& file, long first, long last) {
    ok_ = find<FailBetween>("harvo_fail_reads_between")(file.c_str(), first, last) == 0;
  }
  ~FailingReads() { find<FailBetween>("harvo_fail_reads_between")(nullptr, 0, 0); }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;

  // Whether the file was found.
  bool ok() const { return ok_; }
  // The reads of the file since this began, failed or not.
  long reads() const { return find<ReadsSeen>("harvo_reads_seen")(); }

 private:
  using FailBetween = int (*)(const char* path, long first, long last);
  using ReadsSeen = long (*)();
  template <class F>
  static F find(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
  }
  bool ok_ = false;
};

// While one of these lives, every open of the file fails with `error` (EIO for a disk that fails,
// EACCES for a file the user may not read), however its name or folder is reached.
class FailingOpens {
 public:
  FailingOpens(const std::filesystem::path& file, int error) { ok_ = fail_opens_of()(file.c_str(), error) == 0; }
  ~FailingOpens() { fail_opens_of()(nullptr, 0); }
  FailingOpens(const FailingOpens&) = delete;
  FailingOpens& operator=(const FailingOpens&) = delete;

  bool ok() const { return ok_; }

 private:
  using FailOpensOf = int (*)(const char* path, int error);
  static FailOpensOf fail_opens_of() {
    return reinterpret_cast<FailOpensOf>(::dlsym(RTLD_DEFAULT, "harvo_fail_opens_of"));
  }
  bool ok_ = false;
};

// While one of these lives, every write to any file of the disk that holds `path` fails with EIO,
// as on a stick that has begun to fail.
class FailingWrites {
 public:
  explicit FailingWrites(const std::filesystem::path& path) { ok_ = fail_writes_on()(path.c_str()) == 0; }
  ~FailingWrites() { fail_writes_on()(nullptr); }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

  bool ok() const { return ok_; }

 private:
  using FailWritesOn = int (*)(const char* path);
  static FailWritesOn fail_writes_on() {
    return reinterpret_cast<FailWritesOn>(::dlsym(RTLD_DEFAULT, "harvo_fail_writes_on"));
  }
  bool ok_ = false;
};

// While one of these lives, every lock asked of a file of the disk that holds `path` fails with
// ENOLCK, and so does the question whether one is held: a share whose lock service does not run.
class FailingLocks {
 public:
  explicit FailingLocks(const std::filesystem::path& path) { ok_ = fail_locks_on()(path.c_str()) == 0; }
  ~FailingLocks() { fail_locks_on()(nullptr); }
  FailingLocks(const FailingLocks&) = delete;
  FailingLocks& operator=(const FailingLocks&) = delete;

  bool ok() const { return ok_; }

 private:
  using FailLocksOn = int (*)(const char* path);
  static FailLocksOn fail_locks_on() {
    return reinterpret_cast<FailLocksOn>(::dlsym(RTLD_DEFAULT, "harvo_fail_locks_on"));
  }
  bool ok_ = false;
};

// While one of these lives, `act` is called once, with the name as it was given, the moment before
// a file or folder whose last name starts with `prefix` is next opened: another user of a shared
// folder, acting between two steps of ours. Needs the same preloaded library.
class BeforeOpening {
 public:
  using Act = void (*)(const char* name);
  BeforeOpening(const char* prefix, Act act) { act_before_opening()(prefix, act); }
  ~BeforeOpening() { act_before_opening()("", nullptr); }
  BeforeOpening(const BeforeOpening&) = delete;
  BeforeOpening& operator=(const BeforeOpening&) = delete;

 private:
  using ActBeforeOpening = void (*)(const char* prefix, Act act);
  static ActBeforeOpening act_before_opening() {
    return reinterpret_cast<ActBeforeOpening>(::dlsym(RTLD_DEFAULT, "harvo_act_before_opening"));
  }
};

// The same, the moment after such a file or folder has been opened: another program acting between
// an open of ours and the next step.
class AfterOpening {
 public:
  using Act = void (*)(const char* name);
  AfterOpening(const char* prefix, Act act) { act_after_opening()(prefix, act); }
  ~AfterOpening() { act_after_opening()("", nullptr); }
  AfterOpening(const AfterOpening&) = delete;
  AfterOpening& operator=(const AfterOpening&) = delete;

 private:
  using ActAfterOpening = void (*)(const char* prefix, Act act);
  static ActAfterOpening act_after_opening() {
    return reinterpret_cast<ActAfterOpening>(::dlsym(RTLD_DEFAULT, "harvo_act_after_opening"));
  }
};

}  // namespace harvo::testing
