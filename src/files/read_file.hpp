#pragma once

// A file from outside, opened once for reading. A name in a shared folder can be swapped for
// something else at any moment (a sync client, a second user); what is read, checked and kept is
// what this one descriptor holds, and no open waits on a FIFO or a device.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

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

  // Hands the bytes from the start to the end to `take`, a piece at a time, stopping at its first
  // failure; refused (as too large) past `most_bytes`, which a file growing while it is read
  // could otherwise exceed.
  Expected<void, Error> read_chunks(std::uint64_t most_bytes,
                                    const std::function<Expected<void, Error>(std::string_view)>& take) const;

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
