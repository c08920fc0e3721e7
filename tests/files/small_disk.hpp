#pragma once

// A tiny disk of its own (tmpfs) mounted over a folder, to run out of space for real. Mounting
// needs the right to; a test without it is skipped.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace harvo::testing {

class SmallDisk {
 public:
  // Of `bytes`, and of `entries` files and folders at most (its own folder included) when that is
  // not 0; `more` adds tmpfs's options (its folder's owner and mode, say).
  SmallDisk(std::filesystem::path folder, std::size_t bytes, std::size_t entries = 0, const std::string& more = "")
      : folder_(std::move(folder)) {
    std::string options = "size=" + std::to_string(bytes);
    if (entries != 0) options += ",nr_inodes=" + std::to_string(entries);
    if (!more.empty()) options += "," + more;
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  // Lazily, so that files still open there (a store's connection) do not keep it.
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

// Writes `file` until its disk has no room left; removing it makes the room again.
inline void fill_disk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

}  // namespace harvo::testing
