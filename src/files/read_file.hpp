#pragma once

// A file from outside, opened once for reading. A name in a shared folder can be swapped for
// something else at any moment (a sync client, a second user); what is read, checked and kept is
// what this one descriptor holds, and no open waits on a FIFO or a device.
//
// Closing any descriptor of a file drops every lock this process holds on it, SQLite's included:
// another program would then find the store unheld and fold its log away while our connection
// still writes there. So a file this process has open already (the store, its log or index, under
// any name a user may choose for them) is never opened here: what stands at the name is first
// opened for its identity alone (a descriptor whose closing drops no lock), and only a file that
// no descriptor of this process holds is then opened for reading, through that very descriptor.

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
  // folder is) without a single byte read, and so is a file this process has open already
  // (held_by_this_process).
  static Expected<ReadFile, Error> open(const std::filesystem::path& path);
  // The same for `name` in `folder`, a link there not followed (and so refused as no regular
  // file).
  static Expected<ReadFile, Error> open_in(const Folder& folder, std::string_view name);
  // The same, with the files this process has open as `open_here` listed them, for one of many
  // files looked at in a row.
  static Expected<ReadFile, Error> open_in(const Folder& folder, std::string_view name, const OpenFiles& open_here);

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
  static Expected<ReadFile, Error> open_at(int at, const char* name, int follow, const OpenFiles& open_here);
  ReadFile(int fd, std::uint64_t size, Identity identity) : fd_(fd), size_(size), identity_(identity) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
  Identity identity_;
};

// Whether `error` is ReadFile's refusal of a file that this process has open already.
bool held_by_this_process(const Error& error);

}  // namespace harvo::files
