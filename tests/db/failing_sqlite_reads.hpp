#pragma once

// A disk that fails to read one file, as a failing disk does (EIO), from a given offset on. SQLite
// makes its system calls through a table that may be replaced, so the failure meets the very code
// a failing disk's answer meets; nothing else of the process sees it. (Reads that fail for every
// reader of a file, the program's own included, are files/failing_reads.hpp.)

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace harvo::testing {

class FailingSqliteReads {
 public:
  // Reads of `file` at `from` and beyond fail while this lives: from 0, the first read at its
  // open; from the second page on, the reads of its tables, while the header reads.
  FailingSqliteReads(const std::filesystem::path& file, off_t from) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return;
    failing() = {st.st_dev, st.st_ino, from};
    vfs_ = sqlite3_vfs_find(nullptr);
    on_ = vfs_->xSetSystemCall(vfs_, "pread", reinterpret_cast<sqlite3_syscall_ptr>(&pread_of_failing_disk)) ==
          SQLITE_OK;
  }
  // The system's own call again.
  ~FailingSqliteReads() {
    if (on_) vfs_->xSetSystemCall(vfs_, "pread", nullptr);
  }
  FailingSqliteReads(const FailingSqliteReads&) = delete;
  FailingSqliteReads& operator=(const FailingSqliteReads&) = delete;

  bool on() const { return on_; }

 private:
  struct Failing {
    dev_t dev;
    ino_t ino;
    off_t from;
  };
  static Failing& failing() {
    static Failing f{};
    return f;
  }
  static ssize_t pread_of_failing_disk(int fd, void* buffer, size_t count, off_t offset) {
    struct stat st {};
    const Failing& f = failing();
    if (offset >= f.from && ::fstat(fd, &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino) {
      errno = EIO;
      return -1;
    }
    return ::pread(fd, buffer, count, offset);
  }

  sqlite3_vfs* vfs_ = nullptr;
  bool on_ = false;
};

}  // namespace harvo::testing
