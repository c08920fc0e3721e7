#pragma once

// A file from outside, opened once for reading. A name in a shared folder can be swapped for
// something else at any moment (a sync client, a second user); what is read, checked and kept is
// what this one descriptor holds, and no open waits on a FIFO or a device.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "error.hpp"
#include "expected.hpp"
#include "files/folder.hpp"

namespace harvo::files {

class ReadFile {
 public:
  // Follows links, as a chosen path may be one. Anything but a regular file is refused (as a
  // folder is) without a single byte read.
  static Expected<ReadFile, Error> open(const std::filesystem::path& path);

  ReadFile(ReadFile&& o) noexcept;
  ReadFile& operator=(ReadFile&&) = delete;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  Identity identity() const { return identity_; }

 private:
  ReadFile(int fd, std::uint64_t size, Identity identity) : fd_(fd), size_(size), identity_(identity) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
  Identity identity_;
};

}  // namespace harvo::files
