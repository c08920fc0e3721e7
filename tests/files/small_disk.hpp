#pragma once

// A tiny disk of its own (tmpfs) mounted over a folder, to run out of space for real. Mounting
// needs the right to; a test without it is skipped.

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace harvo::testing {

class SmallDisk {
 public:
  SmallDisk(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)) {
    const std::string options = "size=" + std::to_string(bytes);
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

}  // namespace harvo::testing
